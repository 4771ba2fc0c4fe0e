#pragma once

#include "analytics/AppsflyerAnalytic.h"
