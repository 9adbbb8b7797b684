#pragma once

// The desktop card issuer types card numbers as keystrokes. While an issuing run lasts, this
// filter on the application takes the digits of the main keyboard and Return/Enter away from
// every window of the program and acts on their release: Enter hands the digits typed to the
// target (auto-repeat and the keypad's digits are left alone or ignored). It sees only this
// program's keys.

#include "access/personnel/card/CardRules.h"

#include <QObject>

#include <functional>

class CardIssuerFilter : public QObject {
    Q_OBJECT
public:
    // Called on the user-interface thread with the number typed before Enter.
    using EntryFn = std::function<void(quint64 typed, bool eightDigits)>;

    explicit CardIssuerFilter(EntryFn entry, QObject* parent = nullptr);
    ~CardIssuerFilter() override;

    // Installs the filter on the application (false without one) / removes it.
    bool Install();
    void Remove();
    bool Installed() const { return m_installed; }

    // One issuer for the program: its buffer lives between runs, only Enter empties it.
    static card_rules::IssuerBuffer& Buffer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EntryFn m_entry;
    bool m_installed = false;
};
