#pragma once

// The purchase, ad, gift and display actions under their configuration names.
void RegisterShopActions();
// The ad networks, the last ad's record and the purchase-successful popup for the offers engine.
void RegisterShopPlugins();
