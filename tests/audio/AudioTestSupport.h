#pragma once

#include "audio/SoundBoard.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Tones, WAV files and tone detection for the audio tests.
namespace tvx::test {

constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> sine(double hz, float amplitude, int frames, double rate = 48000, int start = 0)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[size_t(i)] = amplitude * float(std::sin(2 * kPi * hz * (start + i) / rate));
    return s;
}

inline void appendU16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

inline void appendU32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// A WAV file's header for `frames` of `count` channels, `format` 1 (PCM) or
// 3 (IEEE float), each sample `sampleBytes` long.
inline QByteArray wavHeader(quint16 format, quint16 count, int rate, quint16 sampleBytes, quint32 frames)
{
    const quint32 dataBytes = frames * count * sampleBytes;
    QByteArray b;
    b.append("RIFF");
    appendU32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    appendU32(b, 16);
    appendU16(b, format);
    appendU16(b, count);
    appendU32(b, quint32(rate));
    appendU32(b, quint32(rate) * count * sampleBytes);
    appendU16(b, quint16(count * sampleBytes));
    appendU16(b, quint16(sampleBytes * 8));
    b.append("data");
    appendU32(b, dataBytes);
    return b;
}

// A 16-bit PCM WAV file of these planar channels.
inline void writeWav(const QString &path, const std::vector<std::vector<float>> &channels, int rate)
{
    const quint32 frames = quint32(channels.front().size());
    QByteArray b = wavHeader(1, quint16(channels.size()), rate, 2, frames);
    for (quint32 i = 0; i < frames; ++i)
        for (const auto &c : channels)
            appendU16(b, quint16(qint16(std::lround(std::clamp(c[i], -1.0f, 1.0f) * 32767.0f))));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}

// A 32-bit float WAV file of these planar channels, written as they are
// (NaN and infinities included).
inline void writeFloatWav(const QString &path, const std::vector<std::vector<float>> &channels, int rate)
{
    const quint32 frames = quint32(channels.front().size());
    QByteArray b = wavHeader(3, quint16(channels.size()), rate, 4, frames);
    for (quint32 i = 0; i < frames; ++i)
        for (const auto &c : channels) {
            quint32 bits;
            std::memcpy(&bits, &c[i], 4);
            appendU32(b, bits);
        }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}

// The amplitude of one frequency in a stretch of samples (Goertzel, Hann window).
inline double toneLevel(const float *s, size_t n, double hz, double rate = 48000)
{
    const double w = 2 * kPi * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
        windowSum += win;
        const double s0 = win * s[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

inline double toneLevel(const std::vector<float> &s, double hz, double rate = 48000)
{
    return toneLevel(s.data(), s.size(), hz, rate);
}

inline double dB(double level) { return 20 * std::log10(std::max(level, 1e-12)); }

// Has the board decode a file, as choosing it does, and waits for the
// decode; a play then starts at once.
inline bool decodeFirst(SoundBoard &board, const QString &path)
{
    board.prepare(path);
    return processEventsUntil([&] { return board.ready(path); });
}

} // namespace tvx::test
