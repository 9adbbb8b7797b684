#pragma once

// The pickers behind the employee page's card and access-group rows.

#include <QString>

class QWidget;

// A free card from the card picker: its digits; false when cancelled.
bool RunCardPicker(QWidget* parent, QString& digits);
// An access group from the group picker (preselected: id); false when cancelled. An OK without a
// group (the root, or nothing chosen) gives id -1 and an empty name when noneTaken, else it counts
// as cancelled.
bool RunGroupPicker(QWidget* parent, int& id, QString& name, bool noneTaken = false);
// The functions of a group row (a CPropFunc whose parameter is the row itself): the picker starts
// from the row's group (its option data), and the chosen group's name becomes the row's text and
// its id the row's option data; 0 when nothing was taken. A record's row takes only a group; a
// filter's row also takes "no group" (-1, an empty text), which clears the filter.
int PickGroupOfRow(QString& text, void* row);
int PickGroupFilterOfRow(QString& text, void* row);
