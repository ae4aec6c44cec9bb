#include "game/board/JoystickNumberController.h"

namespace tb {

Ref<JoystickNumberController> JoystickNumberController::instance;

}  // namespace tb
