/*
 * Tests the KR9100 C functions against a fake reader on a FakeBus and a fake algorithm component
 * that the fixture also opens to reach its control struct. A test first arranges replies, error
 * bytes or control knobs, then calls the library and compares result codes and output buffers. The
 * C functions take no handle, so the library holds one state for the process: the bus must be set
 * before KR9100_Initialize, and TearDown has to close the library before the fake bus is
 * destroyed.
 */
#include "tests/support/ScopedEnv.h"
#include "FakeAlgorithmControl.h"
#include "FakeReader.h"
#include "KR9100.h"
#include "Kr9100Testing.h"
#include "Templates.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

#include <dlfcn.h>

namespace kr9100 {
namespace {

using testing::FakeBus;
using testing::FakeDevice;
using Template = std::array<uint8_t, kTemplateSize>;
using Image = std::vector<uint8_t>;

constexpr int kImageWidth = 256;
constexpr int kImageHeight = 288;
// Size of one part of the finger image command. Two parts make 122880 bytes; the 256 x 288 image
// takes the first 73728, so it ends 12288 bytes into the second part.
constexpr uint32_t kFingerPart = 61440;

// A pseudo-random finger; the same seed gives the same finger, "wobble" shifts every pixel a little.
Image Finger(uint32_t seed, int wobble = 0)
{
    Image image(kImageWidth * kImageHeight);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // The mask keeps at most 223, and adding 16 gives 16 to 239. A wobble of up to 16 in
        // either direction therefore stays within 0 to 255 and does not wrap.
        const int value = int((state >> 16) & 0xDF) + 16;
        // Pixels 0, 3, 6 and so on move one way and the other two thirds move the opposite way. A
        // wobble of 2 thus lowers the sum of the image by 49152 instead of cancelling out.
        image[i] = uint8_t(value + ((i % 3) == 0 ? wobble : -wobble));
    }
    return image;
}

// Fixture with a working reader and a component without failures as the starting point. The
// members are public because InitialiseFailures reaches them through a Kr9100Sdk reference, which
// protected access from the derived test class would not allow.
class Kr9100Sdk : public ::testing::Test {
public:
    void SetUp() override
    {
        // The library takes the component's path from this variable, so it must be set before
        // KR9100_Initialize runs.
        algorithmPath_.emplace("KR9100_ALGORITHM", KR9100_FAKE_ALGORITHM);
        // Opening a library file that is already loaded yields the same object, so knobs set
        // through this handle are the ones seen by the component the library loads from that path.
        algorithm_ = dlopen(KR9100_FAKE_ALGORITHM, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(algorithm_, nullptr) << dlerror();
        // The symbol is a getter, called at once for the address of the struct. The reset that
        // follows keeps knobs of an earlier test from leaking in should the component still be
        // loaded.
        control = reinterpret_cast<FakeAlgorithmControlGetter>(dlsym(algorithm_, FAKE_ALGORITHM_CONTROL))();
        *control = FakeAlgorithmControl{};

        reader = std::make_shared<FakeDevice>();
        reader->SetInfo(testing::ReaderInfoOfKr9100());
        // These four replies are the blocks read during initialisation. Each has its own size and
        // fill byte.
        reader->SetReply(0x03, 0, std::vector<uint8_t>(304, 0xA0));
        reader->SetReply(0x01, 1, std::vector<uint8_t>(17344, 0xA1));
        reader->SetReply(0x01, 2, std::vector<uint8_t>(18595, 0xA2));
        reader->SetReply(0x01, 3, std::vector<uint8_t>(7681, 0xA3));
        PlaceFinger(Finger(1), true);
        bus.slots = {{"/dev/sg0", reader}};
        UseReaderBus(&bus);
    }

    void TearDown() override
    {
        // The order matters: the library lets go of the reader while the bus is still set, then
        // the count of working areas is read, and only then is the component closed, because
        // control points into it.
        KR9100_Uninitialize();
        UseReaderBus(nullptr);
        EXPECT_EQ(control->openWorkAreas, 0) << "every working area is released";
        dlclose(algorithm_);
        algorithmPath_.reset();
    }

    void PlaceFinger(const Image& image, bool pressed)
    {
        // Models the reader's memory as the pixels, one pressed byte at offset 73728 and zeros
        // after it. Both parts are replaced together, since a capture would otherwise join the
        // pixels of two fingers.
        std::vector<uint8_t> memory(2 * kFingerPart, 0);
        std::copy(image.begin(), image.end(), memory.begin());
        memory[image.size()] = pressed ? 1 : 0;
        reader->SetReply(0x11, 1, {memory.begin(), memory.begin() + kFingerPart});
        reader->SetReply(0x11, 2, {memory.begin() + kFingerPart, memory.end()});
    }

    // Needs an initialised library. It returns a value, so it can only use EXPECT: after a failure
    // the test goes on with whatever the template then holds.
    Template Enrolled(const Image& image)
    {
        Template t{};
        EXPECT_EQ(KR9100_CreateTemplate(image.data(), kImageWidth, kImageHeight, t.data()), KR9100_OK);
        return t;
    }

    static Template Corrupted(Template t)
    {
        // Byte b becomes 255 - b, a change of 255 - 2b. That is odd and so never zero, which means
        // the byte sum always differs from the stored checksum.
        t[100] ^= 0xFF;
        return t;
    }

    FakeAlgorithmControl* control = nullptr;
    std::shared_ptr<FakeDevice> reader;
    FakeBus bus;

private:
    void* algorithm_ = nullptr;
    std::optional<ScopedEnv> algorithmPath_;
};

TEST_F(Kr9100Sdk, InitialisesFromTheReaderAndPreparesTheAlgorithm)
{
    reader->SetReply(0x01, 1, std::vector<uint8_t>(20000, 0xA1)); // longer than the block: cut off
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    // The reader announces 20000 bytes for the second block, but the component must be given the
    // block's own 17344, not the announced length.
    EXPECT_EQ(std::vector<uint32_t>(control->preparedSizes, control->preparedSizes + 4),
              (std::vector<uint32_t>{304, 17344, 18595, 7681}));
    unsigned information = 0;
    EXPECT_EQ(KR9100_GetInformation(&information), KR9100_OK);
    EXPECT_EQ(information, 0x01020304u);
}

TEST_F(Kr9100Sdk, InitialiseFailures)
{
    struct Case {
        const char* name;
        std::function<void(Kr9100Sdk&)> arrange;
        int result;
    };
    const Case cases[] = {
        {"no reader on the bus", [](Kr9100Sdk& t) { t.bus.slots.clear(); }, KR9100_ERR_READER},
        {"a block cannot be read", [](Kr9100Sdk& t) { t.reader->errorBytes[0x01] = 2; }, KR9100_ERR_READER},
        {"preparation fails", [](Kr9100Sdk& t) { t.control->prepareResult = 4; }, KR9100_ERR_PREPARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the set-up again so that each case starts with a fresh reader, bus and control
        // struct; the error byte of one case would otherwise spoil the next.
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(KR9100_Initialize(), c.result);
        int pressed = 0;
        // In the last two cases the fake would still answer the finger image command, so this
        // error can only come from the library refusing to work after a failed initialisation.
        EXPECT_EQ(KR9100_IsFingerPress(&pressed), KR9100_ERR_READER) << "the library stays unready";
    }
}

TEST_F(Kr9100Sdk, CapturesSensorImagesInParts)
{
    // Five parts of 30720 bytes make up the 153600 pixels. Each is filled with its own number, so
    // a swapped, repeated or missing part shows in the pixels.
    for (uint8_t p = 1; p <= 5; ++p)
        reader->SetReply(0x0E, p, std::vector<uint8_t>(320 * 480 / 5, p));
    // The half-size image has 38400 pixels in two parts of 19200, filled with 0x11 and 0x12 to
    // differ from the full image.
    for (uint8_t p = 1; p <= 2; ++p)
        reader->SetReply(0x0F, p, std::vector<uint8_t>(160 * 240 / 2, uint8_t(0x10 + p)));
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);

    std::vector<uint8_t> pixels(320 * 480, 0);
    int width = 0, height = 0;
    ASSERT_EQ(KR9100_CaptureImage(KR9100_IMAGE_FULL, pixels.data(), &width, &height), KR9100_OK);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 480);
    // Checks the first pixel of each part, at 0, 30720, 61440, 92160 and 122880, which must read 1
    // to 5.
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(pixels[p * 30720], p + 1);
    EXPECT_EQ(pixels.back(), 5);

    std::fill(pixels.begin(), pixels.end(), 0);
    ASSERT_EQ(KR9100_CaptureImage(KR9100_IMAGE_HALF, pixels.data(), &width, &height), KR9100_OK);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(pixels[0], 0x11);
    EXPECT_EQ(pixels[160 * 240 - 1], 0x12);
    EXPECT_EQ(pixels[160 * 240], 0) << "nothing written beyond the half-size image";

    EXPECT_EQ(KR9100_CaptureImage(2, pixels.data(), &width, &height), KR9100_ERR_ARGUMENT);
    reader->errorBytes[0x0E] = 1;
    EXPECT_EQ(KR9100_CaptureImage(KR9100_IMAGE_FULL, pixels.data(), &width, &height), KR9100_ERR_READER);
}

TEST_F(Kr9100Sdk, CapturesTheFingerImageAndWhetherAFingerIsPressed)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    for (bool pressed : {true, false}) {
        // A different finger in each round, so an image left over from the first round would not
        // pass in the second.
        const Image finger = Finger(pressed ? 7 : 8);
        PlaceFinger(finger, pressed);
        // One byte more than the image, as a guard: it must still be 0xEE after the capture,
        // although the reader's second part goes on well beyond the image.
        Image pixels(finger.size() + 1, 0xEE);
        int width = 0, height = 0, down = -1;
        ASSERT_EQ(KR9100_CaptureFingerImage(pixels.data(), &width, &height, &down), KR9100_OK);
        EXPECT_EQ(width, kImageWidth);
        EXPECT_EQ(height, kImageHeight);
        EXPECT_EQ(down, pressed ? 1 : 0);
        EXPECT_TRUE(std::equal(finger.begin(), finger.end(), pixels.begin()));
        EXPECT_EQ(pixels.back(), 0xEE);
        // Neither valid answer is -1, so a call that leaves the flag untouched is noticed.
        down = -1;
        ASSERT_EQ(KR9100_IsFingerPress(&down), KR9100_OK);
        EXPECT_EQ(down, pressed ? 1 : 0);
    }
    reader->errorBytes[0x11] = 9;
    int down = 0;
    EXPECT_EQ(KR9100_IsFingerPress(&down), KR9100_ERR_READER);
}

// Whatever size the reader reports, a capture writes only the image size of the interface, into
// buffers of exactly that size (a sanitized build catches any byte beyond them).
TEST_F(Kr9100Sdk, CapturesWriteOnlyTheImageSizeOfTheInterface)
{
    for (uint8_t p = 1; p <= 5; ++p)
        reader->SetReply(0x0E, p, std::vector<uint8_t>(320 * 480 / 5, p));
    struct Case {
        const char* name;
        uint32_t sensorWidth, sensorHeight, fingerWidth, fingerHeight;
        int result;
    };
    // In 32 bits 0x10000 x 0x10000 wraps to 0 and 0x10000 x 0x10001 to 65536, which both look
    // small enough, so a check of the product alone could be fooled. The last row would fit the
    // buffers and is still refused: the sides must match exactly.
    const Case cases[] = {
        {"the reader's own sizes", 320, 480, 256, 288, KR9100_OK},
        {"larger", 640, 480, 300, 300, KR9100_ERR_READER},
        {"zero", 0, 480, 0, 288, KR9100_ERR_READER},
        {"overflowing", 0x10000, 0x10000, 0x10000, 0x10001, KR9100_ERR_READER},
        {"one side short", 320, 479, 256, 287, KR9100_ERR_READER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderInfo info = testing::ReaderInfoOfKr9100();
        info.words[6] = c.sensorWidth;
        info.words[7] = c.sensorHeight;
        info.words[8] = c.fingerWidth;
        info.words[9] = c.fingerHeight;
        reader->SetInfo(info);
        // Odd sizes do not stop initialisation; the refusal is expected only when an image is
        // captured.
        ASSERT_EQ(KR9100_Initialize(), KR9100_OK);

        std::vector<uint8_t> sensor(KR9100_SENSOR_WIDTH * KR9100_SENSOR_HEIGHT, 0xEE);
        int width = -1, height = -1, down = -1;
        EXPECT_EQ(KR9100_CaptureImage(KR9100_IMAGE_FULL, sensor.data(), &width, &height), c.result);
        std::vector<uint8_t> finger(KR9100_FINGER_WIDTH * KR9100_FINGER_HEIGHT, 0xEE);
        EXPECT_EQ(KR9100_CaptureFingerImage(finger.data(), &width, &height, &down), c.result);
        if (c.result == KR9100_OK) {
            EXPECT_EQ(sensor.back(), 5);
            EXPECT_EQ(finger, Finger(1));
            // Both captures write the same two variables, so these are the sizes from the later
            // one, the finger image.
            EXPECT_EQ(width, KR9100_FINGER_WIDTH);
            EXPECT_EQ(height, KR9100_FINGER_HEIGHT);
        } else {
            EXPECT_EQ(std::count(sensor.begin(), sensor.end(), 0xEE), std::ptrdiff_t(sensor.size())) << "nothing written";
            EXPECT_EQ(std::count(finger.begin(), finger.end(), 0xEE), std::ptrdiff_t(finger.size())) << "nothing written";
            // Still the starting value after two refused captures, so a failure must not touch the
            // caller's sizes either.
            EXPECT_EQ(width, -1);
        }
    }
}

TEST_F(Kr9100Sdk, AFailedPartLeavesTheCallersPixelsAlone)
{
    for (uint8_t p = 1; p <= 5; ++p)
        reader->SetReply(0x0E, p, std::vector<uint8_t>(320 * 480 / 5, p));
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    // Set only after initialisation has succeeded. Error bytes are looked up by command without
    // the parameter, so the very first part already fails.
    reader->errorBytes[0x0E] = 1;
    std::vector<uint8_t> pixels(320 * 480, 0xEE);
    int width = -1, height = -1;
    EXPECT_EQ(KR9100_CaptureImage(KR9100_IMAGE_FULL, pixels.data(), &width, &height), KR9100_ERR_READER);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xEE), std::ptrdiff_t(pixels.size()));
}

TEST_F(Kr9100Sdk, SensorAdjustmentResult)
{
    struct Case {
        std::vector<uint8_t> reply; // empty: no reply data
        uint8_t errorByte;
        int result;
    };
    // The four reply bytes count as one value, of which 0 and 1 mean success. The bytes 0, 0, 0, 1
    // fail although the first is 0, so looking at the first byte alone would not do. No reply data
    // also counts as success, while an error byte wins over a good reply.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, KR9100_OK},
        {{1, 0, 0, 0}, 0, KR9100_OK},
        {{}, 0, KR9100_OK},
        {{2, 0, 0, 0}, 0, KR9100_ERR_ADJUST},
        {{0, 0, 0, 1}, 0, KR9100_ERR_ADJUST},
        {{0, 0, 0, 0}, 3, KR9100_ERR_READER},
    };
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    for (const Case& c : cases) {
        // Removes the reply of the previous case; without this the case with no data would be
        // answered with old bytes.
        reader->replies.erase({0x61, 0});
        if (!c.reply.empty())
            reader->SetReply(0x61, 0, c.reply);
        reader->errorBytes[0x61] = c.errorByte;
        EXPECT_EQ(KR9100_AdjustSensor(), c.result) << ::testing::PrintToString(c.reply);
    }
}

TEST_F(Kr9100Sdk, EnrolsThreeCapturesIntoOneTemplate)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    std::array<Template, 3> captured;
    for (int i = 0; i < 3; ++i) {
        // Same seed with wobbles 0, 1 and 2: three slightly different captures of one finger.
        PlaceFinger(Finger(42, i), true);
        Image pixels(kImageWidth * kImageHeight);
        int width = 0, height = 0, pressed = 0;
        ASSERT_EQ(KR9100_CaptureFingerImage(pixels.data(), &width, &height, &pressed), KR9100_OK);
        captured[i] = Enrolled(pixels);
        EXPECT_EQ(KR9100_CheckTemplate(captured[i].data()), KR9100_OK);
    }
    Template merged;
    // Filled beforehand so that any byte the merge leaves unwritten shows up in the comparison
    // with the middle capture.
    merged.fill(0xEE);
    ASSERT_EQ(KR9100_MergeTemplate(captured[0].data(), captured[1].data(), captured[2].data(), merged.data()),
              KR9100_OK);
    EXPECT_EQ(KR9100_CheckTemplate(merged.data()), KR9100_OK);
    // The middle capture lies between the other two, so the merge keeps its core.
    EXPECT_TRUE(std::equal(merged.begin(), merged.end(), captured[1].begin()));

    Template stranger = Enrolled(Finger(99));
    for (const Template& t : captured) {
        // KR9100_Match may rewrite its second template, so each round works on a copy and merged
        // stays as it was.
        Template copy = merged;
        int update = 0;
        // The captures must match at level 5, the highest threshold with 350, and the stranger
        // must fail even at level 1, the lowest with 230. The stranger's call comes last, which is
        // why 230 is the threshold seen afterwards.
        EXPECT_EQ(KR9100_Match(t.data(), copy.data(), &update, 5), KR9100_OK);
        EXPECT_EQ(KR9100_Match(stranger.data(), copy.data(), &update, 1), KR9100_ERR_NO_MATCH);
    }
    EXPECT_EQ(control->lastThreshold, 230);
}

TEST_F(Kr9100Sdk, ArgumentsAndChecksumsAreCheckedBeforeTheReader)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    const Template good = Enrolled(Finger(3));
    Template bad = Corrupted(good);
    reader->present = false; // any exchange would now fail with -4
    Template out{};
    Image image(kImageWidth * kImageHeight);
    int flag = 0, index = -1;
    uint8_t enable = 1;
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    };
    // The reader is gone, so a -5 or -3 shows that the check came before any exchange. Level 6
    // together with a corrupted template gives -5, so the level is checked first. A corrupted
    // template is -3 for match and merge but -5 for conversion. The last two rows pass good
    // arguments and therefore get as far as the reader.
    const Case cases[] = {
        {"image sides swapped", [&] { return KR9100_CreateTemplate(image.data(), 288, 256, out.data()); }, -5},
        {"match level 6 before templates", [&] { return KR9100_Match(bad.data(), out.data(), &flag, 6); }, -5},
        {"match level 0", [&] { return KR9100_Match(good.data(), out.data(), &flag, 0); }, -5},
        {"search level 6", [&] { return KR9100_Search(good.data(), out.data(), 1, &enable, &index, &flag, 6); }, -5},
        {"merge with a bad template", [&] { return KR9100_MergeTemplate(good.data(), good.data(), bad.data(), out.data()); }, -3},
        {"match with a bad template", [&] { return KR9100_Match(good.data(), bad.data(), &flag, 3); }, -3},
        {"convert kind 2", [&] { return KR9100_ConvertTemplate(good.data(), out.data(), 2); }, -5},
        {"convert a bad template", [&] { return KR9100_ConvertTemplate(bad.data(), out.data(), 0); }, -5},
        {"convert a bad compact template", [&] { return KR9100_ConvertTemplate(bad.data(), out.data(), 1); }, -5},
        {"null template", [&] { return KR9100_CheckTemplate(nullptr); }, -5},
        {"convert image", [&] { return KR9100_ConvertImage(image.data(), 1, 1, out.data(), 1, 1); }, -1},
        {"enter ISP", [] { return KR9100_EnterISP(); }, -1},
        {"create with the reader gone", [&] { return KR9100_CreateTemplate(image.data(), 256, 288, out.data()); }, -4},
        {"check with the reader gone", [&] { return KR9100_CheckTemplate(good.data()); }, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.result) << c.name;
    EXPECT_EQ(KR9100_ConvertTemplate(good.data(), out.data(), 0), KR9100_OK) << "conversion needs no reader";
}

TEST_F(Kr9100Sdk, UnpluggedReaderFailsUntilReopened)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    const Template t = Enrolled(Finger(5));
    unsigned information = 0;
    reader->present = false;
    EXPECT_EQ(KR9100_GetInformation(&information), KR9100_ERR_READER);
    EXPECT_EQ(KR9100_CheckTemplate(t.data()), KR9100_ERR_READER);
    reader->present = true;
    ReaderInfo impostor = testing::ReaderInfoOfKr9100();
    // With word 0 cleared the block no longer passes IsKr9100, although the reader answers every
    // request.
    impostor.words[0] = 0;
    reader->SetInfo(impostor);
    EXPECT_EQ(KR9100_CheckTemplate(t.data()), KR9100_ERR_READER) << "a reader that stops identifying itself";
    reader->SetInfo(testing::ReaderInfoOfKr9100());
    ASSERT_EQ(KR9100_Uninitialize(), KR9100_OK);
    // The reader is present and identifies itself again, so this failure comes from the library
    // being closed.
    EXPECT_EQ(KR9100_CheckTemplate(t.data()), KR9100_ERR_READER);
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    EXPECT_EQ(KR9100_CheckTemplate(t.data()), KR9100_OK);
    // The checksum verdict is given only once the reader has answered; with the reader missing,
    // even a good template gave the reader error above.
    EXPECT_EQ(KR9100_CheckTemplate(Corrupted(t).data()), KR9100_ERR_CHECKSUM);
}

TEST_F(Kr9100Sdk, ComponentFailuresMapToCodes)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    const Template t = Enrolled(Finger(11));
    enum Op { Create, Merge, Match, FromCompact };
    struct Case {
        const char* name;
        // A pointer to member names the field of the control struct to change, so one table can
        // drive every knob.
        int FakeAlgorithmControl::*knob;
        int value;
        Op op;
        int result;
    };
    // The same component result maps to different codes by step: 3 becomes -7 from extraction, -8
    // from merging and -11 from deriving. Out of memory is 257 from these three but -1 from the
    // search. The rows that fail deriving under Merge and FromCompact show that both operations
    // rebuild the derived part.
    const Case cases[] = {
        {"extract out of memory", &FakeAlgorithmControl::extractResult, 257, Create, -2},
        {"extract fails", &FakeAlgorithmControl::extractResult, 3, Create, -7},
        {"no working area", &FakeAlgorithmControl::workAreaResult, 1, Create, -6},
        {"derive out of memory", &FakeAlgorithmControl::deriveResult, 257, Create, -2},
        {"derive fails", &FakeAlgorithmControl::deriveResult, 3, Create, -11},
        {"merge out of memory", &FakeAlgorithmControl::mergeResult, 257, Merge, -2},
        {"merge fails", &FakeAlgorithmControl::mergeResult, 3, Merge, -8},
        {"derive fails after merge", &FakeAlgorithmControl::deriveResult, 3, Merge, -11},
        {"search out of memory", &FakeAlgorithmControl::searchResult, -1, Match, -2},
        {"search finds nothing", &FakeAlgorithmControl::searchResult, 2, Match, -9},
        {"no working area to match", &FakeAlgorithmControl::workAreaResult, 1, Match, -6},
        {"derive out of memory on conversion", &FakeAlgorithmControl::deriveResult, 257, FromCompact, -2},
        {"derive fails on conversion", &FakeAlgorithmControl::deriveResult, 3, FromCompact, -11},
    };
    uint8_t compact[kCompactTemplateSize];
    ASSERT_EQ(KR9100_ConvertTemplate(t.data(), compact, 0), KR9100_OK);
    const Image image = Finger(11);
    for (const Case& c : cases) {
        control->*c.knob = c.value;
        // Starts as a valid template because Match reads it as its second input; the other
        // operations only write to it.
        Template out = t;
        int flag = 0;
        int result = 0;
        switch (c.op) {
        case Create: result = KR9100_CreateTemplate(image.data(), kImageWidth, kImageHeight, out.data()); break;
        case Merge: result = KR9100_MergeTemplate(t.data(), t.data(), t.data(), out.data()); break;
        case Match: result = KR9100_Match(t.data(), out.data(), &flag, 3); break;
        case FromCompact: result = KR9100_ConvertTemplate(compact, out.data(), 1); break;
        }
        EXPECT_EQ(result, c.result) << c.name;
        // Back to 0, which means no failure, so that each row has just one failing step.
        control->*c.knob = 0;
    }
}

TEST_F(Kr9100Sdk, MatchCompletesTheTemplateTheAlgorithmUpdated)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    const Template probe = Enrolled(Finger(21, 0));
    const Template stored = Enrolled(Finger(21, 2));
    // The update is detected through byte 0 further down, which works only if the two captures
    // differ there.
    ASSERT_NE(probe[0], stored[0]);
    control->updateOnMatch = true;

    Template t2 = stored;
    int flag = 0;
    EXPECT_EQ(KR9100_Match(probe.data(), t2.data(), &flag, 3), KR9100_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(t2, stored) << "no update unless the caller allows it";

    // The flag works both ways: going in, 1 permits an update; coming out, 1 says that one took
    // place.
    flag = 1;
    EXPECT_EQ(KR9100_Match(probe.data(), t2.data(), &flag, 3), KR9100_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(t2[0], probe[0]);
    EXPECT_EQ(KR9100_CheckTemplate(t2.data()), KR9100_OK) << "derived part and checksum redone";

    // A failure while completing an updated template has its own code; only 257 is still reported
    // as out of memory.
    const std::pair<int, int> completionFailures[] = {{257, KR9100_ERR_NO_MEMORY}, {5, KR9100_ERR_COMPLETE}};
    for (const auto& [derive, result] : completionFailures) {
        control->deriveResult = derive;
        // An earlier call may have changed the template and the flag, so both are set anew for
        // each failure.
        t2 = stored;
        flag = 1;
        EXPECT_EQ(KR9100_Match(probe.data(), t2.data(), &flag, 3), result) << derive;
    }
}

TEST_F(Kr9100Sdk, SearchChecksEnabledTemplatesAndHonoursTheCapacity)
{
    reader->SetInfo(testing::ReaderInfoOfKr9100(4));
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    const Template probe = Enrolled(Finger(30));
    std::vector<Template> list;
    for (uint32_t seed : {31u, 32u, 33u, 34u, 30u})
        list.push_back(Enrolled(Finger(seed)));
    // The corrupted entry is disabled at first and must not disturb the search; it is enabled
    // further down.
    list[3] = Corrupted(list[3]);
    uint8_t enable[5] = {1, 1, 1, 0, 1};
    int index = -1, flag = 0;
    // The templates lie back to back in the vector, so entry i starts at byte i x 570, as the
    // search expects. The pointer stays good because the list is only changed in place from here
    // on and never grows.
    auto* templates = list.front().data();

    // The match sits at position 4, beyond the reader's capacity of 4.
    EXPECT_EQ(KR9100_Search(probe.data(), templates, 5, enable, &index, &flag, 2), KR9100_ERR_NO_MATCH);
    EXPECT_EQ(control->lastSearchCount, 4);
    EXPECT_EQ(control->lastThreshold, 260);

    // Brings the matching template from position 4 to 0, within the capacity.
    std::swap(list[0], list[4]);
    EXPECT_EQ(KR9100_Search(probe.data(), templates, 5, enable, &index, &flag, 2), KR9100_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flag, 0);

    // The match at position 0 does not hide the corrupted entry behind it: enabled entries are
    // checked before the search, and index names the bad one.
    enable[3] = 1;
    index = -1;
    EXPECT_EQ(KR9100_Search(probe.data(), templates, 5, enable, &index, &flag, 2), KR9100_ERR_CHECKSUM);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(KR9100_Search(Corrupted(probe).data(), templates, 5, enable, &index, &flag, 2), KR9100_ERR_CHECKSUM);
    enable[3] = 0;

    // Same finger with another wobble, so it still matches but has a different byte 0, which makes
    // the update visible.
    list[0] = Enrolled(Finger(30, 2));
    control->updateOnMatch = true;
    flag = 1;
    EXPECT_EQ(KR9100_Search(probe.data(), templates, 5, enable, &index, &flag, 2), KR9100_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(list[0][0], probe[0]);
    EXPECT_TRUE(IsValidTemplate(list[0].data()));
}

TEST_F(Kr9100Sdk, CompactFormRoundTrip)
{
    ASSERT_EQ(KR9100_Initialize(), KR9100_OK);
    const Template t = Enrolled(Finger(50));
    uint8_t compact[kCompactTemplateSize];
    ASSERT_EQ(KR9100_ConvertTemplate(t.data(), compact, KR9100_CONVERT_TO_COMPACT), KR9100_OK);
    Template back;
    back.fill(0xEE);
    ASSERT_EQ(KR9100_ConvertTemplate(compact, back.data(), KR9100_CONVERT_FROM_COMPACT), KR9100_OK);
    // The compact form keeps only the 450 bytes of the core, so equality shows that the 118
    // derived bytes and the checksum were rebuilt exactly.
    EXPECT_EQ(back, t);
}

TEST_F(Kr9100Sdk, WithoutTheAlgorithmTheLibraryStaysClosed)
{
    {
        // Overrides the fixture's path only within this block, so that the last KR9100_Initialize
        // finds the component again.
        const ScopedEnv missing("KR9100_ALGORITHM", "/nonexistent/kr9100_algorithm.so");
        EXPECT_EQ(KR9100_Initialize(), KR9100_ERR_PREPARE);
    }
    Image pixels(kImageWidth * kImageHeight);
    int width = 0, height = 0, pressed = 0;
    EXPECT_EQ(KR9100_CaptureFingerImage(pixels.data(), &width, &height, &pressed), KR9100_ERR_READER);
    Template t{};
    EXPECT_EQ(KR9100_CreateTemplate(pixels.data(), kImageWidth, kImageHeight, t.data()), KR9100_ERR_READER);
    // Creation failed, so t is given a matching checksum by hand; conversion would refuse it
    // otherwise.
    StoreTemplateChecksum(t.data());
    uint8_t compact[kCompactTemplateSize];
    ASSERT_EQ(KR9100_ConvertTemplate(t.data(), compact, 0), KR9100_OK);
    // Making the compact form only copies and sums bytes, but the way back has to derive data and
    // so needs the component.
    EXPECT_EQ(KR9100_ConvertTemplate(compact, t.data(), 1), KR9100_ERR_PREPARE);

    EXPECT_EQ(KR9100_Initialize(), KR9100_OK) << "the component back in place";
    EXPECT_EQ(KR9100_CaptureFingerImage(pixels.data(), &width, &height, &pressed), KR9100_OK);
}

} // namespace
} // namespace kr9100
