/* KR9100_SDK: driver of the KR9100 USB fingerprint reader.
 *
 * Every function returns 0 on success or one of the negative KR9100_ERR_ codes.
 * Templates are KR9100_TEMPLATE_SIZE bytes (450-byte core, 118-byte derived part,
 * 16-bit little-endian checksum); the compact form is KR9100_COMPACT_TEMPLATE_SIZE bytes.
 *
 * Template extraction, merging and matching are done by the reader's algorithm component,
 * a shared library loaded by KR9100_Initialize from the path in the environment variable
 * KR9100_ALGORITHM (when unset: kr9100_algorithm.so beside this library). When it is missing or
 * cannot be prepared, KR9100_Initialize returns KR9100_ERR_PREPARE and the library stays closed.
 */
#ifndef KR9100_H
#define KR9100_H

#ifdef __cplusplus
extern "C" {
#endif

#define KR9100_API __attribute__((visibility("default")))

#define KR9100_TEMPLATE_SIZE 570
#define KR9100_COMPACT_TEMPLATE_SIZE 498

#define KR9100_OK 0
#define KR9100_ERR_NOT_SUPPORTED (-1)
#define KR9100_ERR_NO_MEMORY (-2)
#define KR9100_ERR_CHECKSUM (-3)
#define KR9100_ERR_READER (-4)       /* absent, communication failed or no longer identifies itself */
#define KR9100_ERR_ARGUMENT (-5)
#define KR9100_ERR_PREPARE (-6)      /* algorithm state or working area unavailable */
#define KR9100_ERR_EXTRACT (-7)
#define KR9100_ERR_MERGE (-8)
#define KR9100_ERR_NO_MATCH (-9)
#define KR9100_ERR_ADJUST (-10)
#define KR9100_ERR_COMPLETE (-11)

/* ConvertTemplate kinds */
#define KR9100_CONVERT_TO_COMPACT 0
#define KR9100_CONVERT_FROM_COMPACT 1

/* CaptureImage modes */
#define KR9100_IMAGE_FULL 0
#define KR9100_IMAGE_HALF 1

KR9100_API int KR9100_Initialize(void);
KR9100_API int KR9100_Uninitialize(void);

/* The images of this reader. A reader that reports other sizes gives KR9100_ERR_READER and nothing
 * is written. */
#define KR9100_SENSOR_WIDTH 320
#define KR9100_SENSOR_HEIGHT 480
#define KR9100_FINGER_WIDTH 256
#define KR9100_FINGER_HEIGHT 288

/* pixels must hold KR9100_SENSOR_WIDTH x KR9100_SENSOR_HEIGHT bytes (mode 0) or a quarter of that
 * (mode 1); nothing is written unless every part arrived. */
KR9100_API int KR9100_CaptureImage(int mode, unsigned char* pixels, int* width, int* height);
/* pixels must hold KR9100_FINGER_WIDTH x KR9100_FINGER_HEIGHT bytes. */
KR9100_API int KR9100_CaptureFingerImage(unsigned char* pixels, int* width, int* height, int* pressed);
KR9100_API int KR9100_ConvertImage(const unsigned char* source, int sourceWidth, int sourceHeight,
                                   unsigned char* destination, int destinationWidth, int destinationHeight);
KR9100_API int KR9100_IsFingerPress(int* pressed);
KR9100_API int KR9100_EnterISP(void);
KR9100_API int KR9100_AdjustSensor(void);
KR9100_API int KR9100_GetInformation(unsigned int* information);

KR9100_API int KR9100_CreateTemplate(const unsigned char* pixels, int width, int height, unsigned char* templ);
KR9100_API int KR9100_MergeTemplate(const unsigned char* templ1, const unsigned char* templ2,
                                    const unsigned char* templ3, unsigned char* merged);
KR9100_API int KR9100_ConvertTemplate(const unsigned char* source, unsigned char* destination, int kind);
/* updateFlag: in, non-zero lets the algorithm refresh templ2; out, 1 when it did. */
KR9100_API int KR9100_Match(const unsigned char* templ1, unsigned char* templ2, int* updateFlag, int securityLevel);
/* templates: count templates one after another; enable: one byte per template, 0 = skip. */
KR9100_API int KR9100_Search(const unsigned char* probe, unsigned char* templates, int count,
                             const unsigned char* enable, int* index, int* updateFlag, int securityLevel);
KR9100_API int KR9100_CheckTemplate(const unsigned char* templ);

#ifdef __cplusplus
}
#endif

#endif
