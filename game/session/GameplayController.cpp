#include "game/session/GameplayController.h"
