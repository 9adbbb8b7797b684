// The exported KR9100_ functions over the reader exchange and the algorithm component.

#include "KR9100.h"

#include "AlgorithmComponent.h"
#include "Kr9100Testing.h"
#include "ReaderExchange.h"
#include "SgBus.h"
#include "Templates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <shared_mutex>
#include <vector>

namespace kr9100 {
namespace {

// One block to fetch from the reader during initialization: the command and parameter that request
// it, and the size of its buffer.
struct AlgorithmBlock {
    uint8_t command;
    uint8_t parameter;
    uint32_t size;
};
// The order matters: the blocks reach the component's prepare at these same indexes.
constexpr AlgorithmBlock kAlgorithmBlocks[4] = {
    {kCmdFirstAlgorithmBlock, 0, 304},
    {kCmdAlgorithmBlock, 1, 17344},
    {kCmdAlgorithmBlock, 2, 18595},
    {kCmdAlgorithmBlock, 3, 7681},
};

// A finger image has 256 x 288 = 73728 bytes, more than one 61440-byte part, so it arrives in two
// and the buffer holds both.
constexpr uint32_t kFingerSecondPartOffset = 61440;
constexpr uint32_t kFingerBufferSize = 2 * kFingerSecondPartOffset;
constexpr int kFullImageParts = 5;
constexpr int kHalfImageParts = 2;
// A remainder would leave the last pixels unread. The full image splits into 5 parts of 30720
// bytes, the half one into 2 of 19200.
static_assert(KR9100_SENSOR_WIDTH * KR9100_SENSOR_HEIGHT % kFullImageParts == 0);
static_assert(KR9100_SENSOR_WIDTH / 2 * (KR9100_SENSOR_HEIGHT / 2) % kHalfImageParts == 0);
constexpr int kTemplateImageWidth = KR9100_FINGER_WIDTH;
constexpr int kTemplateImageHeight = KR9100_FINGER_HEIGHT;
constexpr uint32_t kMatchIndexMask = 0xFFFFF;

// What the exported functions share. Lock order: lifecycle first, then readerLock or searchLock;
// those two are not held together.
struct SdkState {
    // Initialize and Uninitialize hold it exclusively, every other function shared, so the
    // reader and the component never vanish under a running call.
    std::shared_mutex lifecycle;
    // Keeps exchanges of concurrent callers from mixing on the one reader, and guards
    // fingerBuffer.
    std::mutex readerLock;
    // Held by KR9100_Search from before its component call until the matched template is
    // completed; KR9100_Match does not take it.
    std::mutex searchLock;
    // Not owned. When set, the next initialization looks for the reader on it instead of on the
    // system bus.
    ReaderBus* testBus = nullptr;

    // True from a successful initialization until the next FreeEverything; functions that talk to
    // the reader test it under readerLock.
    bool ready = false;
    std::unique_ptr<ReaderChannel> reader;
    ReaderInfo info;
    std::array<std::vector<uint8_t>, 4> blocks;
    std::unique_ptr<AlgorithmComponent> algorithm;
    // Opaque state made by the component's prepare; only the same component can release it.
    void* prepared = nullptr;
    std::vector<uint8_t> fingerBuffer = std::vector<uint8_t>(kFingerBufferSize);
};

SdkState& State()
{
    static SdkState state;
    return state;
}

// Also copes with a half-filled state, so initialization uses it both to start afresh and to clean
// up after a failure. The prepared state is released before the component is unloaded, because the
// release code lives in that library. The block contents are zeroed, and testBus is kept. The
// caller holds lifecycle exclusively.
void FreeEverything(SdkState& s)
{
    s.reader.reset();
    if (s.algorithm && s.prepared)
        s.algorithm->Api().release(s.prepared);
    s.prepared = nullptr;
    s.algorithm.reset();
    for (auto& block : s.blocks)
        std::fill(block.begin(), block.end(), 0);
    s.ready = false;
}

// Must hold before a WorkArea is made or a component operation is called.
bool HasAlgorithm(const SdkState& s)
{
    return s.algorithm && s.prepared;
}

// True while the reader still answers with its own product identifiers.
bool ReaderStillThere(SdkState& s)
{
    // Callers already hold lifecycle shared. The answer goes into a local, so the information
    // stored at initialization stays unchanged for concurrent readers.
    std::lock_guard lock(s.readerLock);
    if (!s.ready)
        return false;
    ReaderInfo fresh;
    return ReadReaderInfo(s.reader.get(), fresh) == kExchangeOk && fresh.IsKr9100();
}

// A working area taken from the prepared state for the length of one component call.
class WorkArea {
public:
    // Dereferences the component at once, so HasAlgorithm must have been checked first.
    explicit WorkArea(const SdkState& s) : api_(s.algorithm->Api())
    {
        // Whatever a failed call left in the pointer is dropped, so the destructor does not hand
        // back an area that was never acquired.
        if (api_.acquireWorkArea(s.prepared, &area_) != 0)
            area_ = nullptr;
    }
    ~WorkArea()
    {
        if (area_)
            api_.releaseWorkArea(area_);
    }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    explicit operator bool() const { return area_ != nullptr; }
    void* get() const { return area_; }

private:
    const Kr9100AlgorithmApi& api_;
    void* area_ = nullptr;
};

// Recomputes the derived part and the checksum from the core: 0, the component's
// out-of-memory code, or its failure code.
int CompleteTemplate(const SdkState& s, uint8_t* templ)
{
    // Clears everything behind the 450-byte core: 118 derived bytes and 2 checksum bytes.
    std::memset(templ + kCoreSize, 0, kTemplateSize - kCoreSize);
    int result;
    {
        // The working area is given back at the end of this scope, before the checksum is stored.
        WorkArea area(s);
        if (!area)
            return KR9100_ALGORITHM_NO_MEMORY;
        result = s.algorithm->Api().derive(templ, templ + kCoreSize, area.get());
    }
    if (result != 0)
        return result;
    // Comes last, when the derived bytes are in place. After a failure above, the template is left
    // without a new checksum, so callers must pass the error on.
    StoreTemplateChecksum(templ);
    return 0;
}

// Turns what CompleteTemplate returned into an interface code: 0 stays 0, 257 becomes
// KR9100_ERR_NO_MEMORY, and another value KR9100_ERR_COMPLETE.
int CompletionResult(int completion)
{
    if (completion == 0)
        return KR9100_OK;
    return completion == KR9100_ALGORITHM_NO_MEMORY ? KR9100_ERR_NO_MEMORY : KR9100_ERR_COMPLETE;
}

// For non-zero results only, since 0 would come back as the failure code. With KR9100_ERR_EXTRACT,
// 257 gives -2 and 5 gives -7.
int ComponentResult(int result, int failure)
{
    return result == KR9100_ALGORITHM_NO_MEMORY ? KR9100_ERR_NO_MEMORY : failure;
}

// Sends command with parameters 1..parts, each reply filling the next partSize bytes.
// Reads `parts` transfers of partSize bytes into `destination`, one after another; every transfer
// must deliver its whole part.
int CaptureInParts(SdkState& s, uint8_t command, int parts, uint8_t* destination, uint32_t partSize,
                   uint32_t stride)
{
    // The reader counts parts from 1, the buffer from 0: with 30720-byte parts, the third request
    // carries parameter 3 and fills from offset 61440. The caller holds readerLock.
    for (int part = 0; part < parts; ++part) {
        uint32_t length = partSize;
        if (Exchange(s.reader.get(), command, uint8_t(part + 1), destination + part * stride, length) != kExchangeOk)
            return KR9100_ERR_READER;
    }
    return KR9100_OK;
}

// The reader must report the image size this interface defines; any other (larger, zero, or one
// whose product overflows) would make the capture write past the caller's buffer or claim bytes
// it never wrote.
bool ReportsSize(uint32_t width, uint32_t height, uint32_t expectedWidth, uint32_t expectedHeight)
{
    return width == expectedWidth && height == expectedHeight;
}

// Reads the finger image into the internal buffer; the byte after the image tells whether a
// finger lies on the sensor.
int CaptureFinger(SdkState& s, uint8_t* pixels, bool& pressed)
{
    // Held until the flag has been read, because another capture would overwrite the shared
    // buffer.
    std::lock_guard lock(s.readerLock);
    if (!s.ready)
        return KR9100_ERR_READER;
    // Checked against the sizes reported at initialization, before any transfer starts.
    if (!ReportsSize(s.info.FingerWidth(), s.info.FingerHeight(), KR9100_FINGER_WIDTH, KR9100_FINGER_HEIGHT))
        return KR9100_ERR_READER;
    constexpr uint32_t imageSize = KR9100_FINGER_WIDTH * KR9100_FINGER_HEIGHT;
    static_assert(imageSize + 1 <= kFingerBufferSize);
    const int result = CaptureInParts(s, kCmdFingerImagePart, 2, s.fingerBuffer.data(), kFingerSecondPartOffset,
                                      kFingerSecondPartOffset);
    if (result != KR9100_OK)
        return result;
    // KR9100_IsFingerPress passes null, as it needs just the flag; the whole image is transferred
    // all the same.
    if (pixels)
        std::memcpy(pixels, s.fingerBuffer.data(), imageSize);
    // Index 73728, which is byte 12288 of the second part.
    pressed = s.fingerBuffer[imageSize] != 0;
    return KR9100_OK;
}

// Finds the reader, fetches the blocks and the reader information, then loads and prepares the
// component. The caller holds lifecycle exclusively and must call FreeEverything on failure, since
// an early return leaves the finished steps in the state.
int InitializeLocked(SdkState& s)
{
    SgBus systemBus;
    ReaderBus& bus = s.testBus ? *s.testBus : systemBus;
    s.reader = FindReader(bus);
    if (!s.reader)
        return KR9100_ERR_READER;

    const uint8_t* blockData[4];
    uint32_t blockSizes[4];
    for (int i = 0; i < 4; ++i) {
        const AlgorithmBlock& block = kAlgorithmBlocks[i];
        // The blocks are kept in the state, not on the stack, so the pointers given to prepare
        // stay valid until the prepared state is released.
        s.blocks[i].assign(block.size, 0);
        uint32_t length = block.size;
        if (Exchange(s.reader.get(), block.command, block.parameter, s.blocks[i].data(), length) != kExchangeOk)
            return KR9100_ERR_READER;
        blockData[i] = s.blocks[i].data();
        // A reported length above the buffer is cut to it: 20000 for the 17344-byte block is
        // passed on as 17344. A shorter length is passed as it is.
        blockSizes[i] = std::min(length, block.size);
    }
    if (ReadReaderInfo(s.reader.get(), s.info) != kExchangeOk)
        return KR9100_ERR_READER;

    // A component that is missing cannot be prepared either.
    s.algorithm = AlgorithmComponent::Load(AlgorithmComponent::ConfiguredPath());
    if (!s.algorithm || s.algorithm->Api().prepare(blockData, blockSizes, &s.prepared) != 0) {
        // A failed prepare may have written the pointer; clearing it keeps FreeEverything from
        // releasing a state that was never completed.
        s.prepared = nullptr;
        return KR9100_ERR_PREPARE;
    }
    // Set last, so a partly initialized library still counts as closed.
    s.ready = true;
    return KR9100_OK;
}

} // namespace

// Takes effect at the next initialization; a reader already open is left alone. Null returns to
// the system bus. The bus must stay alive while it is set here, because initialization
// dereferences it.
void UseReaderBus(ReaderBus* bus)
{
    SdkState& s = State();
    std::unique_lock lock(s.lifecycle);
    s.testBus = bus;
}

} // namespace kr9100

namespace {

// Runs an exported function's body: no exception leaves the library.
template <class Body>
int Guarded(Body&& body)
{
    // Allocation failures, including a vector asked for too many elements, become
    // KR9100_ERR_NO_MEMORY. Other exceptions are reported as a reader error.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return KR9100_ERR_NO_MEMORY;
    } catch (const std::length_error&) {
        return KR9100_ERR_NO_MEMORY;
    } catch (...) {
        return KR9100_ERR_READER;
    }
}

} // namespace

using namespace kr9100;

extern "C" {

int KR9100_Initialize(void)
{
    return Guarded([&]() -> int {
        SdkState& s = State();
        std::unique_lock lock(s.lifecycle);
        // Calling again while open is allowed and starts from nothing, so a failed second call
        // leaves the library closed even if it was working before.
        FreeEverything(s);
        const int result = InitializeLocked(s);
        if (result != KR9100_OK)
            FreeEverything(s);
        return result;
    });
}

int KR9100_Uninitialize(void)
{
    return Guarded([&]() -> int {
        SdkState& s = State();
        // Waits until running calls have left. On a library that is already closed the call still
        // returns 0.
        std::unique_lock lock(s.lifecycle);
        FreeEverything(s);
        return KR9100_OK;
    });
}

int KR9100_CaptureImage(int mode, unsigned char* pixels, int* width, int* height)
{
    return Guarded([&]() -> int {
        // The mode is rejected before any lock is taken or the reader is touched.
        if (mode != KR9100_IMAGE_FULL && mode != KR9100_IMAGE_HALF)
            return KR9100_ERR_ARGUMENT;
        if (!pixels || !width || !height)
            return KR9100_ERR_ARGUMENT;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        std::lock_guard lock(s.readerLock);
        if (!s.ready)
            return KR9100_ERR_READER;
        if (!ReportsSize(s.info.SensorWidth(), s.info.SensorHeight(), KR9100_SENSOR_WIDTH, KR9100_SENSOR_HEIGHT))
            return KR9100_ERR_READER;
        const bool full = mode == KR9100_IMAGE_FULL;
        const uint32_t w = full ? KR9100_SENSOR_WIDTH : KR9100_SENSOR_WIDTH / 2;
        const uint32_t h = full ? KR9100_SENSOR_HEIGHT : KR9100_SENSOR_HEIGHT / 2;
        const int parts = full ? kFullImageParts : kHalfImageParts;
        // Half mode: 160 x 240 = 38400 pixels in 2 parts gives 19200 bytes per part.
        const uint32_t part = w * h / uint32_t(parts);
        // Into a buffer of our own first: a failed transfer leaves the caller's pixels untouched.
        std::vector<uint8_t> image(w * h);
        const int result = CaptureInParts(s, full ? kCmdFullImagePart : kCmdHalfImagePart, parts, image.data(), part, part);
        if (result != KR9100_OK)
            return result;
        std::memcpy(pixels, image.data(), image.size());
        *width = int(w);
        *height = int(h);
        return KR9100_OK;
    });
}

int KR9100_CaptureFingerImage(unsigned char* pixels, int* width, int* height, int* pressed)
{
    return Guarded([&]() -> int {
        if (!pixels || !width || !height || !pressed)
            return KR9100_ERR_ARGUMENT;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        bool down = false;
        const int result = CaptureFinger(s, pixels, down);
        if (result != KR9100_OK)
            return result;
        *width = KR9100_FINGER_WIDTH;
        *height = KR9100_FINGER_HEIGHT;
        *pressed = down ? 1 : 0;
        return KR9100_OK;
    });
}

// Gives the same answer for whatever arguments it gets, whether or not the library is open.
int KR9100_ConvertImage(const unsigned char*, int, int, unsigned char*, int, int)
{
    return Guarded([&]() -> int {
        return KR9100_ERR_NOT_SUPPORTED;
    });
}

int KR9100_IsFingerPress(int* pressed)
{
    return Guarded([&]() -> int {
        if (!pressed)
            return KR9100_ERR_ARGUMENT;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        bool down = false;
        const int result = CaptureFinger(s, nullptr, down);
        if (result != KR9100_OK)
            return result;
        *pressed = down ? 1 : 0;
        return KR9100_OK;
    });
}

int KR9100_EnterISP(void)
{
    return Guarded([&]() -> int {
        return KR9100_ERR_NOT_SUPPORTED;
    });
}

int KR9100_AdjustSensor(void)
{
    return Guarded([&]() -> int {
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        std::lock_guard lock(s.readerLock);
        if (!s.ready)
            return KR9100_ERR_READER;
        // Starts as zeros so that bytes missing from a short reply count as 0: a single byte 1
        // reads as the word 1.
        uint8_t reply[4] = {};
        uint32_t length = sizeof reply;
        if (Exchange(s.reader.get(), kCmdAdjustSensor, 0, reply, length) != kExchangeOk)
            return KR9100_ERR_READER;
        // An empty reply counts as success.
        if (length == 0)
            return KR9100_OK;
        // The word is little-endian: bytes 1, 0, 0, 0 give 1 and are accepted, while 0, 1, 0, 0
        // give 256 and end in KR9100_ERR_ADJUST.
        const uint32_t word = uint32_t(reply[0]) | uint32_t(reply[1]) << 8 | uint32_t(reply[2]) << 16 |
                              uint32_t(reply[3]) << 24;
        return word == 0 || word == 1 ? KR9100_OK : KR9100_ERR_ADJUST;
    });
}

int KR9100_GetInformation(unsigned int* information)
{
    return Guarded([&]() -> int {
        if (!information)
            return KR9100_ERR_ARGUMENT;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        // The reader is asked only whether it is still there; the value returned is the one stored
        // at initialization.
        if (!ReaderStillThere(s))
            return KR9100_ERR_READER;
        *information = s.info.Information();
        return KR9100_OK;
    });
}

int KR9100_CreateTemplate(const unsigned char* pixels, int width, int height, unsigned char* templ)
{
    return Guarded([&]() -> int {
        if (!pixels || !templ || width != kTemplateImageWidth || height != kTemplateImageHeight)
            return KR9100_ERR_ARGUMENT;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        // Also catches a library that is not open, so that case is reported as a reader error
        // rather than as KR9100_ERR_PREPARE.
        if (!ReaderStillThere(s))
            return KR9100_ERR_READER;
        // From here on the caller's buffer is changed even when the call fails. The component
        // writes just the core; CompleteTemplate fills in the rest.
        std::memset(templ, 0, kTemplateSize);
        if (!HasAlgorithm(s))
            return KR9100_ERR_PREPARE;
        {
            // This scope returns the area before CompleteTemplate acquires its own, so one call
            // does not hold two at a time.
            WorkArea area(s);
            if (!area)
                return KR9100_ERR_PREPARE;
            const FingerImageDesc image{kTemplateImageWidth, kTemplateImageHeight, pixels};
            const int result = s.algorithm->Api().extract(&image, templ, KR9100_ALGORITHM_EXTRACT_VALUE, area.get());
            if (result != 0)
                return ComponentResult(result, KR9100_ERR_EXTRACT);
        }
        return CompletionResult(CompleteTemplate(s, templ));
    });
}

int KR9100_MergeTemplate(const unsigned char* templ1, const unsigned char* templ2, const unsigned char* templ3,
                         unsigned char* merged)
{
    return Guarded([&]() -> int {
        if (!templ1 || !templ2 || !templ3 || !merged)
            return KR9100_ERR_ARGUMENT;
        if (!IsValidTemplate(templ1) || !IsValidTemplate(templ2) || !IsValidTemplate(templ3))
            return KR9100_ERR_CHECKSUM;
        // Copying the inputs before merged is written lets merged be the same buffer as one of
        // them. Three cores take 3 x 450 = 1350 bytes.
        uint8_t cores[3 * kCoreSize];
        std::memcpy(cores, templ1, kCoreSize);
        std::memcpy(cores + kCoreSize, templ2, kCoreSize);
        std::memcpy(cores + 2 * kCoreSize, templ3, kCoreSize);
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        if (!ReaderStillThere(s))
            return KR9100_ERR_READER;
        if (!HasAlgorithm(s))
            return KR9100_ERR_PREPARE;
        {
            WorkArea area(s);
            if (!area)
                return KR9100_ERR_PREPARE;
            const int result = s.algorithm->Api().merge(cores, area.get());
            if (result != 0)
                return ComponentResult(result, KR9100_ERR_MERGE);
        }
        // Reached only after a successful merge, so earlier failures leave merged untouched. The
        // component has put the result in the first core.
        std::memset(merged, 0, kTemplateSize);
        std::memcpy(merged, cores, kCoreSize);
        return CompletionResult(CompleteTemplate(s, merged));
    });
}

int KR9100_ConvertTemplate(const unsigned char* source, unsigned char* destination, int kind)
{
    return Guarded([&]() -> int {
        if (!source || !destination)
            return KR9100_ERR_ARGUMENT;
        if (kind == KR9100_CONVERT_TO_COMPACT) {
            // This direction needs neither the reader nor the component, so it works while the
            // library is closed. A bad checksum is reported as an argument error here.
            if (!IsValidTemplate(source))
                return KR9100_ERR_ARGUMENT;
            uint8_t compact[kCompactTemplateSize];
            ToCompactTemplate(source, compact);
            std::memcpy(destination, compact, kCompactTemplateSize);
            return KR9100_OK;
        }
        if (kind != KR9100_CONVERT_FROM_COMPACT || !IsValidCompactTemplate(source))
            return KR9100_ERR_ARGUMENT;
        uint8_t templ[kTemplateSize] = {};
        // Only the core is taken from the compact form; the derived part is computed again, which
        // needs a prepared component. The reader is not asked, so this works with it unplugged.
        std::memcpy(templ, source, kCoreSize);
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        if (!HasAlgorithm(s))
            return KR9100_ERR_PREPARE;
        // Completed in the local copy, so a failure leaves destination unchanged.
        const int result = CompletionResult(CompleteTemplate(s, templ));
        if (result == KR9100_OK)
            std::memcpy(destination, templ, kTemplateSize);
        return result;
    });
}

int KR9100_Match(const unsigned char* templ1, unsigned char* templ2, int* updateFlag, int securityLevel)
{
    return Guarded([&]() -> int {
        const int threshold = MatchThreshold(securityLevel);
        if (threshold < 0 || !templ1 || !templ2)
            return KR9100_ERR_ARGUMENT;
        if (!IsValidTemplate(templ1) || !IsValidTemplate(templ2))
            return KR9100_ERR_CHECKSUM;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        if (!ReaderStillThere(s))
            return KR9100_ERR_READER;
        // Any non-zero flag becomes 1, and a missing flag forbids the update. The caller's flag is
        // then cleared, so the failures that follow directly leave it at 0.
        int32_t updated = updateFlag && *updateFlag != 0 ? 1 : 0;
        if (updateFlag)
            *updateFlag = 0;
        if (!HasAlgorithm(s))
            return KR9100_ERR_PREPARE;
        int result;
        // Starts negative, so a component that reports success without setting a result counts as
        // no match.
        int32_t word = -1;
        {
            WorkArea area(s);
            if (!area)
                return KR9100_ERR_PREPARE;
            // A single comparison is run as a search over one enabled template.
            const uint8_t enable = 1;
            result = s.algorithm->Api().search(templ1, templ2, &enable, 1, uint16_t(threshold), &word, &updated,
                                               area.get());
        }
        // Search signals lack of memory with -1, not with 257 as the other operations do, so
        // ComponentResult does not fit here.
        if (result == -1)
            return KR9100_ERR_NO_MEMORY;
        if (result != 0 || word < 0)
            return KR9100_ERR_NO_MATCH;
        if (!updated)
            return KR9100_OK;
        if (updateFlag)
            *updateFlag = 1;
        // The component has changed the template, so its derived part and checksum must be made to
        // agree with the new core.
        return CompletionResult(CompleteTemplate(s, templ2));
    });
}

int KR9100_Search(const unsigned char* probe, unsigned char* templates, int count, const unsigned char* enable,
                  int* index, int* updateFlag, int securityLevel)
{
    return Guarded([&]() -> int {
        const int threshold = MatchThreshold(securityLevel);
        // With a count of 0, templates and enable may be null; the search then ends in no match.
        if (threshold < 0 || !probe || count < 0 || (count > 0 && (!templates || !enable)) || !index)
            return KR9100_ERR_ARGUMENT;
        if (!IsValidTemplate(probe))
            return KR9100_ERR_CHECKSUM;
        // Disabled slots are skipped and may hold anything. On a bad enabled template index names
        // its slot, while a bad probe above leaves index as it was.
        for (int i = 0; i < count; ++i) {
            if (enable[i] && !IsValidTemplate(templates + size_t(i) * kTemplateSize)) {
                *index = i;
                return KR9100_ERR_CHECKSUM;
            }
        }
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        if (!ReaderStillThere(s))
            return KR9100_ERR_READER;
        int32_t updated = updateFlag && *updateFlag != 0 ? 1 : 0;
        if (updateFlag)
            *updateFlag = 0;

        std::lock_guard lock(s.searchLock);
        if (!HasAlgorithm(s))
            return KR9100_ERR_PREPARE;
        // Caps the search at what the reader reports: with 3000 templates and a capacity of 1000,
        // slots 1000 and up are not compared.
        const int32_t searched = int32_t(std::min<uint32_t>(uint32_t(count), s.info.SearchCapacity()));
        int result;
        int32_t word = -1;
        {
            WorkArea area(s);
            if (!area)
                return KR9100_ERR_PREPARE;
            result = s.algorithm->Api().search(probe, templates, enable, searched, uint16_t(threshold), &word,
                                               &updated, area.get());
        }
        if (result == -1)
            return KR9100_ERR_NO_MEMORY;
        // The sign is tested before masking, because -1 masked would become index 1048575. A word
        // of 0x300005 gives index 5.
        const int32_t matched = word < 0 ? -1 : int32_t(uint32_t(word) & kMatchIndexMask);
        // The upper bound keeps the template address below inside the range that was searched.
        if (result != 0 || matched < 0 || matched >= searched)
            return KR9100_ERR_NO_MATCH;
        *index = matched;
        if (!updated)
            return KR9100_OK;
        // Only the matched slot is completed; index 3 starts at byte 3 x 570 = 1710.
        const int completion = CompletionResult(CompleteTemplate(s, templates + size_t(matched) * kTemplateSize));
        // Raised only when the refreshed template is complete again, so a caller can take 1 as the
        // sign to store it.
        if (completion == KR9100_OK && updateFlag)
            *updateFlag = 1;
        return completion;
    });
}

int KR9100_CheckTemplate(const unsigned char* templ)
{
    return Guarded([&]() -> int {
        if (!templ)
            return KR9100_ERR_ARGUMENT;
        SdkState& s = State();
        std::shared_lock life(s.lifecycle);
        // The check itself needs no reader, yet one must answer first: even a valid template gives
        // KR9100_ERR_READER while the library is closed.
        if (!ReaderStillThere(s))
            return KR9100_ERR_READER;
        return IsValidTemplate(templ) ? KR9100_OK : KR9100_ERR_CHECKSUM;
    });
}

} // extern "C"
