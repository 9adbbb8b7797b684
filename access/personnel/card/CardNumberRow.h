#pragma once

#include "ui/propgrid/Property.h"

// A grid row that takes a card number as typed digits: a number that names no card (0, or one
// beyond the last card) is refused with the grid's sign (the editor stays open on it, its text
// red), never moved to another card. An empty row stays empty.
class CPropCardNumber : public CProperty {
public:
    using CProperty::CProperty;
    bool OnUpdateValue() override;
};
