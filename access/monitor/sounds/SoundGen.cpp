// Writes the monitors' sounds: bell.wav (two soft chimes) and alarm.wav (a two-tone siren), 16-bit
// mono PCM at 22,050 Hz, into the folder given as the only argument.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // The lowest byte goes first whatever the host's byte order, so 0x11223344 is stored as 44 33
    // 22 11, as RIFF requires.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Builds the whole file in memory, a 44-byte header and then the samples, and writes it in one
// call. False when the file cannot be opened, fully written or closed.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    const uint32_t data = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data chunk's header make 36, plus the samples.
    Put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, kRate);
    // Bytes per second: 22,050 mono samples of two bytes each give 44,100.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // own result counts too, since buffered bytes may only reach the disk here.
    return std::fclose(f) == 0 && ok;
}

// A decaying chime at hz from start seconds on, added to the samples.
void Chime(std::vector<int16_t>& s, double start, double hz, double seconds)
{
    const size_t first = size_t(start * kRate);
    for (size_t i = 0; i < size_t(seconds * kRate) && first + i < s.size(); ++i) {
        const double t = double(i) / kRate;
        // The second sine is the octave above at 0.3 of the strength. One chime stays below 9000 *
        // 1.3 = 11,700, so two overlapping ones stay below 23,400.
        const double v = 9000.0 * std::exp(-4.0 * t) * (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t));
        // Adding to the sample already there lets chimes overlap; the clamp comes before the
        // narrowing to 16 bits, which would otherwise wrap.
        s[first + i] = int16_t(std::lround(std::fmax(-32000.0, std::fmin(32000.0, s[first + i] + v))));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    std::vector<int16_t> bell(size_t(kRate * 0.9), 0);
    Chime(bell, 0.0, 1318.5, 0.9);
    // Starts while the first chime still sounds and ends with the buffer: 0.25 + 0.65 = 0.9
    // seconds.
    Chime(bell, 0.25, 1046.5, 0.65);

    std::vector<int16_t> alarm(size_t(kRate * 1.2), 0);
    double phase = 0;
    for (size_t i = 0; i < alarm.size(); ++i) {
        // The pitch changes every 22050 / 4 = 5512 samples, about a quarter of a second.
        const double hz = (i / (kRate / 4)) % 2 == 0 ? 960.0 : 770.0;
        // The phase is summed step by step rather than computed from i, so the wave runs on
        // without a jump where the pitch changes.
        phase += 2 * kPi * hz / kRate;
        // Only the sign of the sine is used, which gives a square wave of plus or minus 6600.
        alarm[i] = int16_t(std::lround(11000.0 * (std::sin(phase) > 0 ? 1.0 : -1.0) * 0.6));
    }
    if (!WriteWav(folder + "bell.wav", bell) || !WriteWav(folder + "alarm.wav", alarm)) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
