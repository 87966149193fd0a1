// Mpeg3Plugin: opens MPEG files, positions their streams, and decodes frames and samples into the image's
// objects.
//
// A handle that names no open file is no failure: the primitive then answers 0 or its receiver.
#include <random>

#include "film.h"
#include "gorvel/handle_table.h"
#include "gorvel/module.h"
#include "gorvel/numeric.h"
#include "table_of_contents.h"

namespace gorvel::mpeg {
namespace {

// ---- Handles

using MpegFileHandle = uint32_t;

constexpr MpegFileHandle NoFile = 0;
constexpr size_t MostOpenFiles = 1024;

// Owns the open films. The primitives borrow a plain pointer for the length of one call, and the
// image holds nothing but scrambled ids.
HandleTable<Film> mpegFileTable;

// Turns an id into a handle, and back. Ids start afresh in each run, but a handle that was saved with the
// image must not name a file of the next.
uint32_t scramble(uint32_t word) {
    // With the top bit set in the key, an id below 0x80000000 cannot scramble to 0, which is
    // NoFile. With the key 0x80000005, for example, id 3 becomes 0x80000006, and the same XOR
    // turns that back into 3.
    constexpr uint32_t NeverNoFile = 0x80000000;
    static const uint32_t key = std::random_device{}() | NeverNoFile;
    return word ^ key;
}

// A film that did not open, a full table and a refused add all end as NoFile. The last needs its
// own test, because scrambling an id of 0 would give the key, which looks like a real handle.
MpegFileHandle mpegTableAdd(std::unique_ptr<Film> film) {
    if (!film || mpegFileTable.size() == MostOpenFiles) return NoFile;
    const auto id = mpegFileTable.add(std::move(film));
    return id == 0 ? NoFile : scramble(id);
}

// Null stands both for an argument that is no handle and for a handle without an open file.
// Callers that must tell them apart look at failed().
Film* mpegFileFromHandle(Value handle) {
    const auto* word = handle.byteRecord<const MpegFileHandle>();
    return word ? mpegFileTable.find(scramble(*word)) : nullptr;
}

// Runs when the module starts and again when it shuts down. Clearing the table destroys the films
// in it.
int closeEveryFile() {
    mpegFileTable.clear();
    return 1;
}

// ---- Arguments and answers

std::string pathIn(Value argument) {
    const auto path = argument.text();
    // The empty string after a failed require is a mere placeholder, so callers check failed()
    // before they use the path.
    return require(path.size() <= LongestPath) ? std::string{path} : std::string{};
}

int32_t positionIn(Value argument) {
    const double position = argument.floatValue();
    // The bounds are exclusive and one beyond the range, because the fraction is cut off
    // afterwards: 2147483647.9 passes and becomes 2147483647, while 2147483648.0 fails. A NaN
    // fails both comparisons.
    require(position > INT32_MIN - 1.0 && position < INT32_MAX + 1.0);
    return truncateToInt32(position);
}

// The image gets 0 for success and 1 for failure, the reverse of a truth value.
void answerStatus(const Call& call, bool succeeded) { call.answerInteger(succeeded ? 0 : 1); }

enum class WithoutFile { AnswerZero, AnswerReceiver };

// Runs the action on the film that the first argument names. The other arguments have been read by then. The
// indexes and pictures of a long film may want more memory than there is.
void withFilm(const Call& call, WithoutFile otherwise, const auto& action) {
    Film* const film = mpegFileFromHandle(call[0]);
    // This also catches failures from arguments that the caller read earlier, so the action does
    // not run on bad values and no answer is given.
    if (failed()) return;
    if (film)
        failOnBadAlloc([&] { action(*film); });
    else if (otherwise == WithoutFile::AnswerZero)
        call.answerInteger(0);
    else
        call.answerReceiver();
}

template <class Stream>
void withStream(const Call& call, int32_t number, WithoutFile otherwise, const auto& action) {
    withFilm(call, otherwise, [&](Film& film) {
        const auto& streams = film.streams<Stream>();
        // Stream numbers count from 0. A number out of range fails the primitive, unlike a handle
        // without a file, for which the number is not looked at here.
        if (require(number >= 0 && number < std::ssize(streams))) action(film, *streams[number]);
    });
}

// The move answers whether it succeeded. A player goes on asking a stream that has ended before the others,
// and that must not take the film's time and fraction away from them.
void moveAndAnswer(const Call& call, Film& film, auto& stream, const auto& move) {
    // Taken before the move, because the move itself may reach the end. Reading the last frame
    // succeeds, and the film follows; the next attempt fails on a stream that had already ended,
    // and the film stays where the other streams have taken it. A move that fails before the end
    // is still followed.
    const bool hadEnded = stream.isAtEnd();
    const bool succeeded = move(stream);
    // The move may have rejected its arguments. The primitive has then failed, and must neither
    // shift the film nor answer a status.
    if (failed()) return;
    if (succeeded || !hadEnded) film.follow(stream);
    answerStatus(call, succeeded);
}

// For the primitives that move the stream named by their last argument.
template <class Stream>
void moveStream(const Call& call, const auto& move, WithoutFile otherwise = WithoutFile::AnswerZero) {
    // Callers read their own arguments first and leave the check to this line, so a bad one stops
    // the call before the stream is touched.
    if (failed()) return;
    const int32_t number = call[call.argumentCount() - 1].smallInteger();
    withStream<Stream>(call, number, otherwise,
                       [&](Film& film, Stream& stream) { moveAndAnswer(call, film, stream, move); });
}

// ---- Files

void primitiveMPEG3CheckSig() {
    const Call call{1};
    const std::string path = pathIn(call[0]);
    if (failed()) return;
    call.answerBoolean(hasMpegSignature(path));
}

void primitiveMPEG3Open() {
    const Call call{1};
    const std::string path = pathIn(call[0]);
    if (failed()) return;
    // A file that cannot be opened still yields a record, holding NoFile, and the primitive
    // succeeds. Lack of memory, on the other hand, makes it fail.
    const MpegFileHandle handle = valueOrFailOnBadAlloc([&] { return mpegTableAdd(Film::open(path)); });
    if (!failed()) call.answer(newByteRecord(handle));
}

void primitiveMPEG3Close() {
    const Call call{1};
    withFilm(call, WithoutFile::AnswerReceiver, [&](Film&) {
        // A reference into the image's own record, so that the assignment below marks the handle
        // as closed, and closing it again just answers the receiver. The removal has to come
        // first, as it needs the old value; the film is gone after it.
        MpegFileHandle& handle = *call[0].byteRecord<MpegFileHandle>();
        mpegFileTable.remove(scramble(handle));
        handle = NoFile;
        call.answerReceiver();
    });
}

template <class Stream>
void primitiveHasStreams() {
    const Call call{1};
    withFilm(call, WithoutFile::AnswerReceiver,
             [&](Film& film) { call.answerBoolean(!film.streams<Stream>().empty()); });
}

// What to answer without a file is a parameter because the two counts differ: the one for audio
// answers 0, the one for video the receiver.
template <class Stream, WithoutFile Otherwise>
void primitiveCountStreams() {
    const Call call{1};
    withFilm(call, Otherwise, [&](Film& film) { call.answerInteger(std::ssize(film.streams<Stream>())); });
}

void primitiveMPEG3SeekPercentage() {
    const Call call{2};
    const double fraction = call[1].floatValue();
    // Despite the primitive's name the range is 0 to 1, so 0.5 means halfway. A NaN is rejected as
    // well. withFilm sees the failure and leaves the film alone.
    require(fraction >= 0 && fraction <= 1);
    withFilm(call, WithoutFile::AnswerReceiver, [&](Film& film) {
        film.seekFraction(fraction);
        answerStatus(call, true);
    });
}

void primitiveMPEG3TellPercentage() {
    const Call call{1};
    withFilm(call, WithoutFile::AnswerReceiver, [&](Film& film) { call.answerFloat(film.fraction()); });
}

void primitiveMPEG3GetTime() {
    const Call call{1};
    withFilm(call, WithoutFile::AnswerReceiver, [&](Film& film) { call.answerFloat(film.time()); });
}

// These two settings change nothing: decoding uses no threads and no special instructions.
void primitiveMPEG3SetCpus() {
    const Call call{2};
    // The arguments are read for the checks that reading them makes, and their values are dropped.
    mpegFileFromHandle(call[0]);
    call[1].smallInteger(0);
    call.answerReceiver();
}

void primitiveMPEG3SetMmx() {
    const Call call{2};
    mpegFileFromHandle(call[0]);
    call[1].boolean();
    call.answerReceiver();
}

void primitiveMPEG3GenerateToc() {
    const Call call{4};
    // The first option comes as an integer, where anything but 0 means yes, and the second as a
    // Boolean.
    const ContentsOptions options{.useSearch = call[1].smallInteger() != 0, .doStreams = call[2].boolean()};
    const auto text = call[3].bytes<char>();
    withFilm(call, WithoutFile::AnswerReceiver, [&](Film& film) {
        mpegTocToBuffer(film.source(), options, text);
        call.answerReceiver();
    });
}

// ---- Questions about a stream

// Positions and lengths may not fit a SmallInteger, and are answered as Floats.
template <class Stream, auto Question>
void primitiveAsk() {
    const Call call{2};
    withStream<Stream>(call, call[1].smallInteger(), WithoutFile::AnswerZero, [&](Film&, Stream& stream) {
        const auto answer = (stream.*Question)();
        // The return type of the member function picks the kind of answer: bool gives a Boolean,
        // int32_t an integer, and other types a Float. The compared types are const because the
        // variable is; without that, neither test would match and the answers would all be Floats.
        if constexpr (std::is_same_v<decltype(answer), const bool>)
            call.answerBoolean(answer);
        else if constexpr (std::is_same_v<decltype(answer), const int32_t>)
            call.answerInteger(answer);
        else
            call.answerFloat(static_cast<double>(answer));
    });
}

// ---- Audio

void primitiveMPEG3SetSample() {
    const Call call{3};
    // Tested before the fraction is cut off, so -0.5 fails instead of becoming sample 0.
    require(call[1].floatValue() >= 0);
    const int32_t sample = positionIn(call[1]);
    moveStream<AudioStream>(call, [&](AudioStream& stream) {
        stream.seek(sample);
        // The result of the seek is not passed on, so the status is 0 wherever the stream ends up.
        // primitiveMPEG3SetFrame does the same.
        return true;
    });
}

enum class Samples { Next, SameAgain };

template <Samples Which>
void primitiveReadAudio() {
    const Call call{5};
    const auto buffer = call[1].wordsOrBytes<int16_t>();
    const int32_t channel = call[2].smallInteger(0);
    const int32_t count = call[3].smallInteger(0);
    moveStream<AudioStream>(call, [&](AudioStream& stream) {
        // If the slice fails, the false below is not answered as a status, since moveAndAnswer
        // stops at failed(). The stream has not been read by then.
        const auto samples = slice(buffer, 1, count);
        if (failed()) return false;
        // Reading again starts as many samples back as are asked for now: at position 4096 with a
        // count of 1024, it starts at 3072. It repeats the previous read if the count is the same.
        const int64_t start = Which == Samples::SameAgain ? stream.position() - count : stream.position();
        return stream.readFrom(start, channel, samples);
    });
}

// ---- Video

void primitiveMPEG3SetFrame() {
    const Call call{3};
    const int32_t frame = positionIn(call[1]);
    moveStream<VideoStream>(call, [&](VideoStream& stream) {
        stream.seek(frame);
        return true;
    });
}

void primitiveMPEG3PreviousFrame() {
    // At frame 0 this asks for frame -1, and the stream's own answer to that decides the status.
    moveStream<VideoStream>(
        Call{2}, [](VideoStream& stream) { return stream.seek(stream.position() - 1); },
        WithoutFile::AnswerReceiver);
}

void primitiveMPEG3DropFrames() {
    const Call call{3};
    // A negative count is taken as 0, so this primitive cannot move backwards.
    const int32_t count = std::max(call[1].smallInteger(), 0);
    moveStream<VideoStream>(call,
                            [&](VideoStream& stream) { return stream.seek(stream.position() + count); });
}

void primitiveMPEG3ReadFrame() {
    const Call call{11};
    const auto bitmap = call[1].words<uint8_t>();
    const FrameRequest request{.x = call[2].smallInteger(),
                               .y = call[3].smallInteger(),
                               .width = call[4].smallInteger(),
                               .height = call[5].smallInteger(),
                               .outputWidth = call[6].smallInteger(),
                               .outputHeight = call[7].smallInteger(),
                               .model = static_cast<ColorModel>(call[8].smallInteger()),
                               .bytesPerRow = call[10].smallInteger()};
    // The stream number is the last argument but one here, with the bytes per row after it.
    // moveStream takes the last argument, so this primitive goes through withStream instead.
    const int32_t number = call[9].smallInteger();
    const auto presentNextFrame = [&](VideoStream& stream) {
        // The request is checked against this stream's size and the bitmap before anything is
        // read, so a bad one fails the primitive without using up a frame.
        if (!require(isValid(request, stream.width(), stream.height(), bitmap.size()))) return false;
        // Made before the read, so that running out of memory here does not cost a frame.
        const auto columns = mpegColumnTable(request);
        const auto picture = stream.read();
        // Without a picture the bitmap keeps its contents, and the status is 1.
        if (picture) mpegPresentFrame(*picture, request, columns, bitmap);
        return picture.has_value();
    };
    withStream<VideoStream>(call, number, WithoutFile::AnswerZero, [&](Film& film, VideoStream& stream) {
        moveAndAnswer(call, film, stream, presentNextFrame);
    });
}

}  // namespace

// clang-format off
GORVEL_MODULE(Mpeg3Plugin, "Mpeg3Plugin 5 September 2002 (i)",
    {"initialiseModule", closeEveryFile},
    {"shutdownModule", closeEveryFile},
    GORVEL_ROW(primitiveMPEG3CheckSig),
    GORVEL_ROW(primitiveMPEG3Open),
    GORVEL_ROW(primitiveMPEG3Close),
    {"primitiveMPEG3HasAudio", primitiveHasStreams<AudioStream>},
    {"primitiveMPEG3HasVideo", primitiveHasStreams<VideoStream>},
    {"primitiveMPEG3TotalAStreams", primitiveCountStreams<AudioStream, WithoutFile::AnswerZero>},
    {"primitiveMPEG3TotalVStreams", primitiveCountStreams<VideoStream, WithoutFile::AnswerReceiver>},
    {"primitiveMPEG3AudioChannels", primitiveAsk<AudioStream, &AudioStream::channels>},
    {"primitiveMPEG3SampleRate", primitiveAsk<AudioStream, &AudioStream::rate>},
    {"primitiveMPEG3AudioSamples", primitiveAsk<AudioStream, &AudioStream::length>},
    {"primitiveMPEG3GetSample", primitiveAsk<AudioStream, &AudioStream::position>},
    GORVEL_ROW(primitiveMPEG3SetSample),
    {"primitiveMPEG3EndOfAudio", primitiveAsk<AudioStream, &AudioStream::isAtEnd>},
    {"primitiveMPEG3ReadAudio", primitiveReadAudio<Samples::Next>},
    {"primitiveMPEG3ReReadAudio", primitiveReadAudio<Samples::SameAgain>},
    {"primitiveMPEG3VideoWidth", primitiveAsk<VideoStream, &VideoStream::width>},
    {"primitiveMPEG3VideoHeight", primitiveAsk<VideoStream, &VideoStream::height>},
    {"primitiveMPEG3FrameRate", primitiveAsk<VideoStream, &VideoStream::rate>},
    {"primitiveMPEG3VideoFrames", primitiveAsk<VideoStream, &VideoStream::length>},
    {"primitiveMPEG3GetFrame", primitiveAsk<VideoStream, &VideoStream::position>},
    GORVEL_ROW(primitiveMPEG3SetFrame),
    GORVEL_ROW(primitiveMPEG3PreviousFrame),
    GORVEL_ROW(primitiveMPEG3DropFrames),
    {"primitiveMPEG3EndOfVideo", primitiveAsk<VideoStream, &VideoStream::isAtEnd>},
    GORVEL_ROW(primitiveMPEG3ReadFrame),
    GORVEL_ROW(primitiveMPEG3SeekPercentage),
    GORVEL_ROW(primitiveMPEG3TellPercentage),
    GORVEL_ROW(primitiveMPEG3GetTime),
    GORVEL_ROW(primitiveMPEG3SetCpus),
    GORVEL_ROW(primitiveMPEG3SetMmx),
    GORVEL_ROW(primitiveMPEG3GenerateToc))
// clang-format on

}  // namespace gorvel::mpeg
