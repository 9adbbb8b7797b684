#pragma once

// The panes of the attendance plug-in that the site family builds by class name; the others stay
// stand-ins until they are built.

#include "ui/dock/DockPane.h"

#include <QString>
#include <memory>

// The attendance pane of a class, or nullptr for the classes it does not build.
std::unique_ptr<CDockPane> MakeAtPane(const QString& className);
// Lets the sites build the attendance panes (the plug-in does this when it loads).
void InstallAtPaneMaker();
