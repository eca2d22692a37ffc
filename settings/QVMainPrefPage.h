#pragma once
// The bundle's main page: links to the instructions, options and dispatcher pages.
#include "platform/preferences/QVHeaderListController.h"

class QVMainPrefPage : public QVHeaderListController {
  public:
    Specifiers specifiers() override;
};
