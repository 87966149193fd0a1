// Opening and closing wave devices of either direction.
#include "wave_device.h"

#include "gorvel/win32/output.h"

namespace gorvel::sound {
namespace {

constexpr std::array<uint32_t, 2> SampleBytesByPreference{2, 1};
constexpr std::array<uint32_t, 3> StandardRates{11025, 22050, 44100};

// The flag by which capabilities tell of a format: four to each standard rate. Other rates have none.
DWORD capabilityFlagOf(const PcmFormat& format) {
    constexpr int FlagsPerRate = 4;
    DWORD flag = WAVE_FORMAT_1M08 << (format.channelCount - 1 + 2 * (format.sampleBytes - 1));
    for (const uint32_t rate : StandardRates) {
        if (rate == format.rate) return flag;
        flag <<= FlagsPerRate;
    }
    return 0;
}

}  // namespace

WAVEFORMATEX waveFormatOf(const PcmFormat& format) {
    return {.wFormatTag = WAVE_FORMAT_PCM,
            .nChannels = static_cast<WORD>(format.channelCount),
            .nSamplesPerSec = format.rate,
            .nAvgBytesPerSec = format.rate * format.frameBytes(),
            .nBlockAlign = static_cast<WORD>(format.frameBytes()),
            .wBitsPerSample = static_cast<WORD>(format.sampleBytes * CHAR_BIT),
            .cbSize = 0};
}

uint32_t nearestStandardRate(uint32_t rate) {
    for (size_t i = 0; i + 1 < StandardRates.size(); ++i)
        if (rate <= (StandardRates[i] + StandardRates[i + 1] + 1) / 2) return StandardRates[i];
    return StandardRates.back();
}

template <class Device, class Capabilities>
bool WaveDevice<Device, Capabilities>::open(PcmFormat format, uint32_t searchRate) {
    for (const uint32_t sampleBytes : SampleBytesByPreference) {
        format.sampleBytes = sampleBytes;
        if (openDevice(WAVE_MAPPER, format) == MMSYSERR_NOERROR) return true;
    }
    format.rate = searchRate;
    return openFirstThatOffers(format);
}

template <class Device, class Capabilities>
bool WaveDevice<Device, Capabilities>::openFirstThatOffers(PcmFormat format) {
    const UINT deviceCount = calls_.countDevices();
    for (const uint32_t sampleBytes : SampleBytesByPreference) {
        format.sampleBytes = sampleBytes;
        for (UINT number = 0; number < deviceCount; ++number) {
            if (!offers(number, format)) continue;
            const MMRESULT result = openDevice(number, format);
            if (result == MMSYSERR_NOERROR) return true;

            std::array<char, MAXERRORLENGTH> text{};
            calls_.getErrorText(result, text.data(), text.size());
            host::printFormatted("%s\n", text.data());
            return false;
        }
    }
    return false;
}

template <class Device, class Capabilities>
bool WaveDevice<Device, Capabilities>::offers(UINT number, const PcmFormat& format) const {
    Capabilities capabilities{};
    return calls_.getCapabilities(number, &capabilities, sizeof capabilities) == MMSYSERR_NOERROR &&
           (capabilities.dwFormats & capabilityFlagOf(format)) != 0;
}

template <class Device, class Capabilities>
MMRESULT WaveDevice<Device, Capabilities>::openDevice(UINT number, const PcmFormat& format) {
    if (!isUsableRate(format.rate)) return WAVERR_BADFORMAT;
    const WAVEFORMATEX description = waveFormatOf(format);
    Device handle = nullptr;
    const MMRESULT result = calls_.open(&handle, number, &description, reinterpret_cast<DWORD_PTR>(callback_),
                                        reinterpret_cast<DWORD_PTR>(instance_), CALLBACK_FUNCTION);
    if (result == MMSYSERR_NOERROR) {
        handle_ = handle;
        format_ = format;
    }
    return result;
}

template <class Device, class Capabilities>
void WaveDevice<Device, Capabilities>::close() {
    if (!handle_) return;
    calls_.reset(handle_);
    for (WAVEHDR& header : headers) unprepare(header);
    calls_.close(handle_);
    handle_ = nullptr;
}

template <class Device, class Capabilities>
bool WaveDevice<Device, Capabilities>::queue(WAVEHDR& header) {
    unprepare(header);
    if (calls_.prepare(handle_, &header, sizeof header) == MMSYSERR_NOERROR &&
        calls_.queue(handle_, &header, sizeof header) == MMSYSERR_NOERROR)
        return true;
    header.dwFlags |= WHDR_DONE;
    return false;
}

template <class Device, class Capabilities>
void WaveDevice<Device, Capabilities>::unprepare(WAVEHDR& header) {
    if (header.dwFlags & WHDR_PREPARED) calls_.unprepare(handle_, &header, sizeof header);
    header.dwFlags = 0;
}

template class WaveDevice<HWAVEOUT, WAVEOUTCAPSA>;
template class WaveDevice<HWAVEIN, WAVEINCAPSA>;

}  // namespace gorvel::sound
