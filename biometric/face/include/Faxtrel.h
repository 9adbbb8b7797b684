/* Faxtrel: client of the face-recognition terminals (HTTP form posts, JSON replies).
 *
 * Results: 0 success, FAXTREL_ERR_ codes otherwise. Texts are zero-terminated UTF-16.
 * Nothing is logged; passwords only travel in the request to the terminal.
 */
#ifndef FAXTREL_H
#define FAXTREL_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FAXTREL_API __attribute__((visibility("default")))

#define FAXTREL_OK 0
#define FAXTREL_ERR_ARGUMENT (-2)
#define FAXTREL_ERR_TRANSPORT (-5000)    /* no connection, HTTP status not 200, reply not JSON */
#define FAXTREL_ERR_TERMINAL (-5001)     /* the terminal refused with a message not listed below */
#define FAXTREL_ERR_PARAMETER (-5002)    /* bad parameters, person exists, too many photos, bad feature */
#define FAXTREL_ERR_BUSY (-5003)
#define FAXTREL_ERR_NO_PASSWORD (-5004)  /* the terminal has no password yet */
#define FAXTREL_ERR_NO_PERSON (-5005)
#define FAXTREL_ERR_PHOTO (-5006)        /* no usable face in the photo, or an unusable photo file */
#define FAXTREL_ERR_CANCELLED (-5007)    /* the caller's cancel flag ended the request: the terminal may
                                          * or may not have acted on it */

#define FAXTREL_MAX_PERSON_ID 10000
#define FAXTREL_NO_CARD UINT64_MAX

#ifdef __cplusplus
class CBioDevice;
#else
typedef struct CBioDevice CBioDevice;
#endif

typedef struct BioOpenParam {
    const char16_t* address;
    uint16_t port;
    const char16_t* oldPassword;
    const char16_t* newPassword;
} BioOpenParam;

typedef struct PersonParam {
    int32_t id;          /* 0..10000 */
    uint64_t cardNumber; /* FAXTREL_NO_CARD: none */
    const char16_t* name;
} PersonParam;

/* feature and featureKey hold URL-encoded text. For QV_BIO_FindFace they are buffers whose
 * room (in char16_t, terminator included) is given in featureSize and featureKeySize; when a
 * buffer is too small the sizes needed are stored there and FAXTREL_ERR_ARGUMENT is returned. */
typedef struct FaceFeatureParam {
    int32_t faceId;
    char16_t* feature;
    uint32_t featureSize;
    char16_t* featureKey;
    uint32_t featureKeySize;
} FaceFeatureParam;

typedef struct NetInfoParam {
    int32_t dhcpMode;
    const char16_t* address;
    const char16_t* gateway;
    const char16_t* subnetMask;
    const char16_t* dnsServer;
} NetInfoParam;

/* Null texts are left out of the configuration sent. */
typedef struct DeviceConfigParam {
    const char16_t* companyName;
    int32_t identifyDistance;
    int32_t identifyScores;
    int32_t saveIdentifyTime;
    int32_t ttsModType;
    const char16_t* ttsModContent;
    int32_t displayModType;
    const char16_t* displayModContent;
    int32_t comModType;
    const char16_t* comModContent;
    const char16_t* wg;
    const char16_t* slogan;
    const char16_t* intro;
    int32_t recStrangerType;
    const char16_t* recStrangerTimesThreshold;
    int32_t ttsModStrangerType;
    const char16_t* ttsModStrangerContent;
    int32_t multiplayerDetection;
    int32_t recRank;
} DeviceConfigParam;

/* A local standard time (no daylight saving), laid out as the Windows SYSTEMTIME. */
typedef struct BioSystemTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
} BioSystemTime;

/* Sets the terminal's password (old -> new) and returns a handle that uses the new one. */
FAXTREL_API int QV_BIO_Open(const BioOpenParam* param, CBioDevice** device);
/* The same request as QV_BIO_Open without keeping a handle. */
FAXTREL_API int QV_BIO_Detect(const BioOpenParam* param);
/* As QV_BIO_Open and QV_BIO_Detect, with the caller's cancel flag (null: none), read atomically
 * while each request of the handle waits for the terminal: non-zero ends the wait with
 * FAXTREL_ERR_CANCELLED, within about a second. The flag must outlive the handle. */
FAXTREL_API int QV_BIO_OpenEx(const BioOpenParam* param, const int* cancelFlag, CBioDevice** device);
FAXTREL_API int QV_BIO_DetectEx(const BioOpenParam* param, const int* cancelFlag);
FAXTREL_API void QV_BIO_Close(CBioDevice* device);
/* How long every request of the process may take: to accept the connection, and in all, in
 * milliseconds (0: the default, 5 s and 43 s). For tests, which shorten them. */
FAXTREL_API void QV_BIO_SetTimeouts(long connectMs, long totalMs);
/* 1 when the last request of the calling thread ended with FAXTREL_ERR_TRANSPORT because the
 * terminal took the connection and the request but gave no answer in time; else 0. */
FAXTREL_API int QV_BIO_LastUnanswered(void);

FAXTREL_API int QV_BIO_AddEmployee(CBioDevice* device, const PersonParam* person);
FAXTREL_API int QV_BIO_UpdateEmployee(CBioDevice* device, const PersonParam* person);
/* id -1 deletes every person. */
FAXTREL_API int QV_BIO_DelEmployee(CBioDevice* device, int32_t id);
FAXTREL_API int QV_BIO_ClearAll(CBioDevice* device);

/* photoPath: a picture file of 30,720 to 524,288 bytes. */
FAXTREL_API int QV_BIO_FaceCreate(CBioDevice* device, int32_t personId, int32_t faceId, const char16_t* photoPath);
FAXTREL_API int QV_BIO_TakeImage(CBioDevice* device, int32_t personId);
FAXTREL_API int QV_BIO_FindFace(CBioDevice* device, int32_t personId, FaceFeatureParam* feature);
FAXTREL_API int QV_BIO_FaceFeatureReg(CBioDevice* device, int32_t personId, const FaceFeatureParam* feature);

FAXTREL_API int QV_BIO_WigendOut(CBioDevice* device, const DeviceConfigParam* config);
FAXTREL_API int QV_BIO_RestartDevice(CBioDevice* device);
FAXTREL_API int QV_BIO_SetScreenOrt(CBioDevice* device, int32_t orientation);
FAXTREL_API int QV_BIO_SetNetInfo(CBioDevice* device, const NetInfoParam* net);
FAXTREL_API int QV_BIO_SetTime(CBioDevice* device, const BioSystemTime* time);

#ifdef __cplusplus
}
#endif

#endif
