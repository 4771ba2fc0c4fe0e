#pragma once

// A player the backend fetched lately: User lives with the session interface the rounds use.
#include "backend/IBackendSession.h"
