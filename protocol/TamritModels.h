/*
 * Supplies the concrete controller classes almost wholly by inheritance: a model adds its GetType
 * and, where it differs, a serial link kind, a direction-control pair or its own card record.
 * Behaviour flows down the chain, so a change to CTamritVN610 or CTamritVN620 reaches the models
 * derived from it. GetType is more than a label: MakeMonitorObject passes it to the registry to
 * build the monitor's own object, so a model without an override would be monitored as whatever
 * type its base reports.
 */
#pragma once

// The controller models. Each fixes its type code and link kind and the few commands in which it
// differs from its base. The D family's own command set builds on CTamritV.

#include "protocol/TamritV.h"

namespace pellogen {

// Type codes as GetType reports them.
enum CtrlType : int {
    kTypeQB610 = 0x10022,
    kTypeQB630 = 0x10044,
    kTypeQN610 = 0x10122,
    kTypeQN630 = 0x10144,
    kTypeVX630 = 0x10216,
    kTypeVB610 = 0x10220,
    kTypeVN610 = 0x10222,
    kTypeVN630 = 0x10244,
    kTypeVN620 = 0x10245,
    kTypeVN620K = 0x10246,
    kTypeVN620P = 0x10247,
    kTypeVN640P = 0x10249,
    kTypeVR620 = 0x10260,
    kTypeVR640 = 0x10262,
    kTypeVR650 = 0x10264,
};

// Fingerprint models: their type codes lie in this range.
constexpr int kFingerprintTypeFirst = 0x10260;
// The VR codes 0x10260, 0x10262 and 0x10264 fall inside, while the highest of the other codes,
// 0x10249, stays below.
constexpr int kFingerprintTypeLast = 0x10280;

// M family: 2 readers (12-reader direction control) and 4 readers (24-reader control).
class CTamritQ610 : public CTamritController {
public:
    // A flag of 2 or -1 switches on just as 1 does; only 0 switches off.
    int SetControlDirection(int flag) override { return SendControlDirection(flag ? kDirection12On : kDirection12Off); }
};
class CTamritQN610 : public CTamritQ610 {
public:
    int GetType() const override { return kTypeQN610; }
};
class CTamritQB610 : public CTamritQ610 {
public:
    int GetType() const override { return kTypeQB610; }
    // This does not steer the monitor: OnSerialLink goes by the link kind in the channel's
    // parameters.
    int GetLinkKind() const override { return PELLOGEN_LINK_SERIAL; }
};

class CTamritQ630 : public CTamritController {
public:
    int SetControlDirection(int flag) override { return SendControlDirection(flag ? kDirection24On : kDirection24Off); }
};
class CTamritQN630 : public CTamritQ630 {
public:
    int GetType() const override { return kTypeQN630; }
};
class CTamritQB630 : public CTamritQ630 {
public:
    int GetType() const override { return kTypeQB630; }
    int GetLinkKind() const override { return PELLOGEN_LINK_SERIAL; }
};

class CTamritVN610 : public CTamritV {
public:
    int GetType() const override { return kTypeVN610; }
    int SetControlDirection(int flag) override { return SendControlDirection(flag ? kDirection12On : kDirection12Off); }
};
// Keeps the 12-reader direction control of its base. On a serial channel CTamritV hands monitoring
// to the base controller's bus monitor instead of opening a push connection.
class CTamritVB610 : public CTamritVN610 {
public:
    int GetType() const override { return kTypeVB610; }
    int GetLinkKind() const override { return PELLOGEN_LINK_SERIAL; }
};
class CTamritVN630 : public CTamritV {
public:
    int GetType() const override { return kTypeVN630; }
    int SetControlDirection(int flag) override { return SendControlDirection(flag ? kDirection24On : kDirection24Off); }
};
class CTamritVX630 : public CTamritV {
public:
    int GetType() const override { return kTypeVX630; }
    // Its own card record; the second card number is not kept.
    int SetCard(uint32_t record, uint32_t cardLow, uint32_t cardHigh, int pinOnly, int replace,
                const CardParam* card) override
    {
        // The payload call below dereferences the card, so null is turned away first.
        if (!card)
            return kErrInvalidArgument;
        return SendWrite(mcmd::kCard, VXCardPayload(record, cardLow, cardHigh, pinOnly, replace, *card));
    }
    int SetCardM(uint32_t record, uint32_t cardLow, uint32_t cardHigh, uint32_t, uint32_t, int pinOnly, int replace,
                 const CardParam* card) override
    {
        // Going through SetCard keeps the VX record layout and the null check; the inherited
        // version would send the D layout instead.
        return SetCard(record, cardLow, cardHigh, pinOnly, replace, card);
    }
    int SetControlDirection(int flag) override { return SendControlDirection(flag ? kDirection24On : kDirection24Off); }
};

class CTamritVN620 : public CTamritV {
public:
    int GetType() const override { return kTypeVN620; }
};
class CTamritVN620K : public CTamritVN620 {
public:
    int GetType() const override { return kTypeVN620K; }
};
class CTamritVN620P : public CTamritVN620 {
public:
    int GetType() const override { return kTypeVN620P; }
};
class CTamritVN640P : public CTamritVN620 {
public:
    int GetType() const override { return kTypeVN640P; }
};
// The template calls the protected fingerprint commands of CTamritV, so the class it wraps must
// derive from CTamritV.
class CTamritVR620 : public WithFingerprints<CTamritVN620> {
public:
    int GetType() const override { return kTypeVR620; }
};
// The fingerprint overrides arrive through CTamritVR620, so the template is not applied again.
class CTamritVR640 : public CTamritVR620 {
public:
    int GetType() const override { return kTypeVR640; }
};
class CTamritVR650 : public WithFingerprints<CTamritVN620> {
public:
    int GetType() const override { return kTypeVR650; }
};

}  // namespace pellogen
