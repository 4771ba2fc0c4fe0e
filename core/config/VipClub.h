#pragma once

// Whether the game has the VIP club: its flow holds the VIP lobby.
bool GameHasVipClub();
