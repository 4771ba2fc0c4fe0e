#pragma once

// Registers the template component kinds of the shop, the purchases, the ads and the VIP club.
void RegisterShopComponents();
