#pragma once
// The page listing the four dispatcher actions the player offers.
#include "platform/preferences/QVHeaderListController.h"

class QVActivatorController : public QVHeaderListController {
  public:
    Specifiers specifiers() override;
};
