#pragma once

// A name row of a property page: text of at most a given length that refuses the characters
// " and ' (typed, pasted or given), so that no name carries them.

#include "ui/propgrid/Property.h"

class CNameProperty : public CProperty {
public:
    CNameProperty(const QString& name, uint32_t id, int maxLength);

    // The text without the refused characters.
    static QString WithoutQuotes(QString text);

    bool PushChar(QChar c) override;
    bool OnUpdateValue() override;
    bool UpdateValue(const QString& text) override;
};
