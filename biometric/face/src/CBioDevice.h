#pragma once

#include "Encoding.h"
#include "Faxtrel.h"

#include <json/value.h>

#include <cstdint>
#include <string>

// One face terminal: where it is and the password its requests carry. Each operation is one
// POST; the result is 0 or a FAXTREL_ERR_ code.
class CBioDevice {
public:
    // cancelFlag: the caller's, read while each request waits (null: none).
    CBioDevice(std::string address, uint16_t port, std::string password, const int* cancelFlag = nullptr);
    virtual ~CBioDevice();
    CBioDevice(const CBioDevice&) = delete;
    CBioDevice& operator=(const CBioDevice&) = delete;

    int SetPassword(const std::string& oldPassword, const std::string& newPassword);
    int CreatePerson(const PersonParam& person);
    int UpdatePerson(const PersonParam& person);
    int DeletePerson(int32_t id);
    int CreateFace(int32_t personId, int32_t faceId, const std::string& photoPath);
    int TakeImage(int32_t personId);
    int FindFace(int32_t personId, FaceFeatureParam& feature);
    int RegisterFeature(int32_t personId, const FaceFeatureParam& feature);
    int SetConfig(const DeviceConfigParam& config);
    int Restart();
    int SetScreenOrientation(int32_t orientation);
    int SetNetInfo(const NetInfoParam& net);
    int SetTime(const BioSystemTime& time, long utcOffsetSeconds);

private:
    faxtrel::FormBody WithPassword() const;
    int Send(const char* path, const faxtrel::FormBody& body, Json::Value& reply) const;
    int Send(const char* path, const faxtrel::FormBody& body) const;

    std::string address_;
    uint16_t port_;
    std::string password_;
    const int* cancel_;
};
