#pragma once

// The pickers behind the employee page's card and access-group rows.

#include <QString>

class QWidget;

// A free card from the card picker: its digits; false when cancelled.
bool RunCardPicker(QWidget* parent, QString& digits);
// An access group from the group picker (preselected: id); false when cancelled or none chosen.
bool RunGroupPicker(QWidget* parent, int& id, QString& name);
