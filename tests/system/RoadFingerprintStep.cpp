// Step 3's fingerprint: the first holder's finger enrolled on the fingerprint site with the
// workstation's USB reader (a fake device behind the reader library's bus, and the fake template
// algorithm), the template stored for him.
#include "tests/system/RoadFixture.h"

#include "core/Language.h"
#include "tests/support/ScopedEnv.h"

#include <QPushButton>

// The reader library's fake names a member after Qt's keyword; every Qt header is in by now.
#undef slots
#include "FakeReader.h"
#include "Kr9100Testing.h"

namespace road {

namespace {

constexpr int kFingerprintSite = 25;
constexpr unsigned kCmdEnrolUsb = 32904;
constexpr int kNameColumn = 4;
constexpr unsigned kFingerTexts = 0xD0000037, kStartText = 80;
constexpr int kTemplateBytes = 570;

// The finger image comes in two parts; the byte behind the image tells whether a finger lies on
// the sensor.
constexpr uint32_t kImagePart = 61440;
constexpr int kImageBytes = 256 * 288;

// A finger on the sensor at one look and lifted at the next: each capture finds it pressed, and
// the check for a lifted finger that follows finds it gone.
class TappingFinger : public kr9100::ReaderChannel {
public:
    explicit TappingFinger(std::shared_ptr<kr9100::testing::FakeDevice> device) : m_device(std::move(device)) { Place(true); }

    bool Request(const kr9100::Cdb& cdb, kr9100::DataDirection direction, uint8_t* data, uint32_t length) override
    {
        if (cdb[1] == 1)
            m_asked = {cdb[2], cdb[3]};
        const bool ok = m_device->Request(cdb, direction, data, length);
        if (ok && cdb[1] == 3 && m_asked == std::pair<uint8_t, uint8_t>{kr9100::kCmdFingerImagePart, 2})
            Place(!m_pressed);
        return ok;
    }

private:
    void Place(bool pressed)
    {
        m_pressed = pressed;
        std::vector<uint8_t> memory(2 * kImagePart);
        for (int i = 0; i < kImageBytes; ++i)
            memory[size_t(i)] = uint8_t(40 + (i * 7919 + i / 256 * 31) % 180);
        memory[kImageBytes] = pressed ? 1 : 0;
        m_device->SetReply(kr9100::kCmdFingerImagePart, 1, {memory.begin(), memory.begin() + kImagePart});
        m_device->SetReply(kr9100::kCmdFingerImagePart, 2, {memory.begin() + kImagePart, memory.end()});
    }

    std::shared_ptr<kr9100::testing::FakeDevice> m_device;
    std::pair<uint8_t, uint8_t> m_asked{};
    bool m_pressed = false;
};

// The one reader plugged into the workstation.
class OneReader : public kr9100::ReaderBus {
public:
    OneReader()
    {
        m_device->SetInfo(kr9100::testing::ReaderInfoOfKr9100());
        // The blocks the reader hands to the template algorithm.
        m_device->SetReply(0x03, 0, std::vector<uint8_t>(304, 0xA0));
        m_device->SetReply(0x01, 1, std::vector<uint8_t>(17344, 0xA1));
        m_device->SetReply(0x01, 2, std::vector<uint8_t>(18595, 0xA2));
        m_device->SetReply(0x01, 3, std::vector<uint8_t>(7681, 0xA3));
        kr9100::UseReaderBus(this);
    }
    ~OneReader() override { kr9100::UseReaderBus(nullptr); }
    std::vector<std::string> Candidates() override { return {"/dev/sg0"}; }
    std::unique_ptr<kr9100::ReaderChannel> Open(const std::string&) override { return std::make_unique<TappingFinger>(m_device); }

private:
    std::shared_ptr<kr9100::testing::FakeDevice> m_device = std::make_shared<kr9100::testing::FakeDevice>();
};

QString StoredTemplate(const QString& holder)
{
    return Rows(QStringLiteral("SELECT f.Template FROM Fingerprint f JOIN Employee e ON e.EmployeeID = f.EmpID "
                               "WHERE e.EmployeeName = ?"),
                {holder}, 1)
        .value(0)
        .value(0)
        .toString();
}

} // namespace

// 3: the first holder's first finger, enrolled with the USB reader on the fingerprint site.
void Road::Fingerprint()
{
    StepClock clock("3 fingerprint");
    // The reader library loads its template algorithm from the path this variable names.
    const std::string algorithmPath = (TestProgramDir() + QStringLiteral("/../tests/kr9100_fake_algorithm.so")).toStdString();
    const ScopedEnv algorithm("KR9100_ALGORITHM", algorithmPath.c_str());
    OneReader reader;
    ASSERT_NE(op->Open(kFingerprintSite), nullptr);
    op->Select({HolderName(1)}, kNameColumn);
    // The enrolment window: Start, three presses, the template stored; then it is closed.
    const QString start = LangText(1, kFingerTexts, kStartText);
    auto started = std::make_shared<bool>(false);
    answers.Expect("CAcDlgReadFinger", [start, started](QWidget* modal) {
        if (!*started) {
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == start) {
                    button->click();
                    *started = true;
                }
            return false;
        }
        if (StoredTemplate(HolderName(1)).isEmpty())
            return false;
        qobject_cast<QDialog*>(modal)->reject();
        return true;
    });
    ASSERT_TRUE(Operator::Command(op->List(), kCmdEnrolUsb)) << answers.unexpected.join(u'\n').toStdString();
    EXPECT_TRUE(answers.Pending().isEmpty()) << op->ReportLines().join(u'\n').toStdString();
    const QString stored = StoredTemplate(HolderName(1));
    EXPECT_EQ(stored.size(), 2 * kTemplateBytes) << stored.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Fingerprint")), 1) << "his alone";
    EXPECT_GT(ColourCount(op->Shot(QStringLiteral("3-fingerprint.png"))), 8);
    KeepLayout(kFingerprintSite);
}

} // namespace road
