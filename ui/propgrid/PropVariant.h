#pragma once

#include "core/HarbixApi.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

// Variant type codes of a property value. The numbers are the ones stored by callers that keep
// a row's type beside its data, so they stay as they are.
enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

// A typed value of a property row: the type code decides how the value is shown, parsed and
// compared; the data sits in a QVariant of the matching C++ type. A date is a QDateTime; an
// invalid QDateTime is a date whose status is invalid.
class HARBIX_API PropVariant {
public:
    PropVariant() = default;

    static PropVariant I2(int16_t v) { return PropVariant(VT_I2, QVariant::fromValue<int16_t>(v)); }
    static PropVariant I4(int32_t v) { return PropVariant(VT_I4, QVariant::fromValue<int32_t>(v)); }
    static PropVariant Int(int32_t v) { return PropVariant(VT_INT, QVariant::fromValue<int32_t>(v)); }
    static PropVariant I8(int64_t v) { return PropVariant(VT_I8, QVariant::fromValue<qlonglong>(v)); }
    static PropVariant UI1(uint8_t v) { return PropVariant(VT_UI1, QVariant::fromValue<uint8_t>(v)); }
    static PropVariant UI2(uint16_t v) { return PropVariant(VT_UI2, QVariant::fromValue<uint16_t>(v)); }
    static PropVariant UI4(uint32_t v) { return PropVariant(VT_UI4, QVariant::fromValue<uint32_t>(v)); }
    static PropVariant UInt(uint32_t v) { return PropVariant(VT_UINT, QVariant::fromValue<uint32_t>(v)); }
    static PropVariant UI8(uint64_t v) { return PropVariant(VT_UI8, QVariant::fromValue<qulonglong>(v)); }
    static PropVariant R4(float v) { return PropVariant(VT_R4, QVariant::fromValue<float>(v)); }
    static PropVariant R8(double v) { return PropVariant(VT_R8, QVariant::fromValue<double>(v)); }
    static PropVariant Bool(bool v) { return PropVariant(VT_BOOL, QVariant::fromValue<bool>(v)); }
    static PropVariant Bstr(const QString& v) { return PropVariant(VT_BSTR, QVariant::fromValue(v)); }
    static PropVariant Date(const QDateTime& v) { return PropVariant(VT_DATE, QVariant::fromValue(v)); }

    VarType vt() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }

    int64_t ToInt64() const;    // signed types sign-extended, unsigned ones zero-extended
    uint64_t ToUInt64() const;  // the raw bits of the value as a 64-bit number
    double ToDouble() const;
    bool ToBool() const { return m_data.toBool(); }
    QString ToString() const { return m_data.toString(); }
    QDateTime ToDate() const { return m_data.toDateTime(); }

    // Same type and same data (floating values by value, dates by status and moment).
    bool operator==(const PropVariant& other) const;

private:
    PropVariant(VarType vt, QVariant data) : m_vt(vt), m_data(std::move(data)) {}

    VarType m_vt = VT_EMPTY;
    QVariant m_data;
};

// The C library's leading-number readers as the row parsing needs them: leading blanks, an
// optional sign, digits; reading stops at the first other character; nothing gives 0.
HARBIX_API int64_t ReadLeadingInt64(const QString& text);  // saturates at the int64 range
HARBIX_API int32_t ReadLeadingInt32(const QString& text);  // saturates at the int32 range
// An unsigned number of `bits` bits (8..64): without a sign it saturates at the largest value of
// that width; with a minus sign it wraps as a C cast of the negative number would.
HARBIX_API uint64_t ReadLeadingUnsigned(const QString& text, int bits);

// A whole text as one number, for values typed into a row: blanks around it, an optional sign,
// digits (an empty text is 0). False for any other text and for a number outside [min, max], so
// that what was typed is never stored as another number.
HARBIX_API bool ReadWholeSigned(const QString& text, int64_t min, int64_t max, int64_t& value);
HARBIX_API bool ReadWholeUnsigned(const QString& text, uint64_t max, uint64_t& value);
// A whole text as one finite floating-point number (the C locale's point); an empty text is 0.
HARBIX_API bool ReadWholeDouble(const QString& text, double& value);
