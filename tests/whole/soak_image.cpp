/*
 * Builds an image that keeps many parts of the program busy at once and checks their results. Each
 * define function adds the objects and methods of one job; the C++ around them runs while the
 * image is built, and the code that it describes runs later in the program. Every round forks the
 * five jobs as workers, saves a snapshot while they may still be busy, and waits for them all. The
 * main process runs four rounds to a stage, reports, and waits for a key.
 */
#include "tests/whole/soak_image.h"

#include "tests/plugins/SocketPlugin/image_socket.h"
#include "tests/support/report/report.h"

namespace gorvel::test {
namespace {

constexpr int RoundsPerStage = 4;
// Below the main process, which can therefore interrupt the workers whenever its delay is over.
constexpr int WorkerPriority = MainPriority - 1;
constexpr int SliceMilliseconds = 3;

void expect(const Expr& condition, const char* complaint) {
    ifTrue(!condition, [&] { stop(complaint); });
}

// ---- Allocation: old trees give way to new ones, whose leaves hold the tree's number.

void defineTrees(Image& image) {
    constexpr int TreeCount = 40, Depth = 9, NewTrees = 150, LargeSize = 3'000'000;
    const Expr forest = image.add(arrayOf(Literals(TreeCount)));
    image.define("SmallInteger", "treeOfDepth:", [](Expr self, Expr depth) {
        // A leaf is an array of one freshly made float, and other nodes have two elements. leafSum
        // tells them apart by that size.
        ifTrue(depth == 0, [&] { answer(newArrayOf({self.send("asFloat")})); });
        answer(newArrayOf({self.send("treeOfDepth:", depth - 1), self.send("treeOfDepth:", depth - 1)}));
    });
    image.define("Array", "leafSum", [](Expr self) {
        return choose(self.size() == 1, self.at(1), self.at(1).send("leafSum") + self.at(2).send("leafSum"));
    });
    image.define("SmallInteger", "allocate", [&](Expr round) {
        forRange(1, NewTrees, [&](Expr i) {
            const Variable number = round + i;
            // The entry is complete before it is stored, so a snapshot at any moment finds a whole
            // tree or the old one. The 150 trees go round the 40 slots, replacing each at least
            // three times: number 41 goes to slot 2.
            forest.atPut(number % TreeCount + 1, newArrayOf({number, number.send("treeOfDepth:", Depth)}));
        });
        // Dropped at once, so that each round also leaves a large piece of garbage.
        newObject("ByteArray", LargeSize);
        round.send("checkTrees");
    });
    image.define("Object", "checkTrees", [&](Expr) {
        forRange(1, TreeCount, [&](Expr i) {
            const Variable entry = forest.at(i);
            // A tree of depth 9 has 512 leaves, each equal to its number: tree 7 must add up to
            // 3584. Slots that have not been filled yet are nil.
            expect(entry.isNil() || entry.at(2).send("leafSum") == entry.at(1) * (1 << Depth),
                   "a tree has changed");
        });
    });
}

// ---- Processes: each grows its stack, and passes a baton on to the next.

void defineRelay(Image& image) {
    constexpr int Runners = 50, Depth = 2000;
    // Calls itself down to zero, runs the action there, and adds 1 for each level on the way back.
    // So the answer is the starting depth plus what the action answered, and a damaged stack would
    // show in it.
    image.define("SmallInteger", "descendThen:", [](Expr self, Expr action) {
        ifTrue(self == 0, [&] { answer(action()); });
        answer((self - 1).send("descendThen:", action) + 1);
    });
    image.define("Semaphore", "runTo:counting:", [&](Expr self, Expr next, Expr count) {
        block([&] {
            const Expr awaitBaton = block([&] {
                self.send("wait");
                return count();
            });
            // The process waits for the baton at the bottom of 2000 calls. The first to get it
            // counts 1 and comes back with 2001.
            expect(Expr{Depth}.send("descendThen:", awaitBaton) > Depth, "a stack has changed");
            next.send("signal");
        }).send("fork");
    });
    image.define("SmallInteger", "relay", [&](Expr) {
        Variable finished = 0;
        const Variable count = block([&] {
            finished += 1;
            return finished;
        });
        const Variable first = newSemaphore();
        Variable last = first;
        // Each process waits for the semaphore that the one before it signals. After the loop,
        // last is what the final runner signals.
        forRange(1, Runners, [&](Expr) {
            const Variable next = newSemaphore();
            last.send("runTo:counting:", next, count);
            last = next;
        });
        // Gives the forked processes time to go down into their stacks before the baton sets out.
        delay(1);
        first.send("signal");
        last.send("wait");
        expect(finished == Runners, "a process was lost");
    });
}

// ---- Drawing: the 2D engine paints ovals onto the display, through BitBlt.

void defineDrawing(Image& image) {
    constexpr int Width = 320, Height = 200, Frames = 20, Store = 3, BufferWords = 4096, EngineFields = 12;
    constexpr uint32_t Opaque = 0xFF000000;
    const Literal display = image.add(formOf(Width, Height, 32));
    // The same words are the engine's span and the bits of BitBlt's source form, so what the
    // engine paints there is what BitBlt copies to the display.
    const Literal span = image.add(zeroWords(Width + 1));
    Literals fields{zeroWords(BufferWords), span,
                    instanceOf("BitBlt", {display, formOf(Width + 1, 1, 32, span), nil, Store, 0, 0, 0, 1, 0,
                                          0, 0, 0, Width, Height, nil}),
                    arrayOf({})};
    fields.resize(EngineFields);
    const Expr engine = image.add(instanceOf("Engine", fields));
    const auto tell = [&](const std::string& name, const auto&... arguments) {
        return named("B2DPlugin", "primitive" + name, engine, arguments...).orStop();
    };

    image.define("SmallInteger", "draw", [&](Expr) {
        Expr{display}.send("beDisplay");
        forRange(1, Frames, [&](Expr frame) {
            // Colours that lose nothing to anti-aliasing.
            const Variable color = Expr{arrayOf({0xF0F00000, 0xF000F000})}.at(frame % 2 + 1);
            const Literal request = arrayOf(Literals(6));
            tell("InitializeBuffer", engine.field(0));
            // Four by four samples make a pixel, each adding a sixteenth of the colour. 0xF0 is 16
            // times 15, so the sum comes out exact.
            tell("SetAALevel", 4);
            tell("SetClipRect", instanceOf("Rectangle", {pointOf(0, 0), pointOf(Width, Height)}));
            tell("AddOval", frame.send("@", frame), pointOf(Width, Height), color, 3, Opaque);
            tell("RenderImage", request, request);
            Expr{nil}.send("showLeft:right:top:bottom:", 0, Width, 0, Height);
            // Counted from one, this is word 32160, in the middle of row 100. Even the last and
            // smallest oval, from 20, 20 to the far corner, covers it.
            const Variable middle = Expr{display}.send("bits").at(Height / 2 * Width + Width / 2);
            // Both numbers are too large for a SmallInteger, so their four bytes can be read by
            // index.
            forRange(1, 4,
                     [&](Expr byte) { expect(middle.at(byte) == color.at(byte), "the oval is missing"); });
        });
    });
}

// ---- Sockets: a new server echoes what a new client sends.

void defineEcho(Image& image) {
    constexpr int Size = 1000, Exchanges = 20;
    const ExternalSemaphore listening = image.addExternalSemaphore();
    const ExternalSemaphore serving = image.addExternalSemaphore();
    const ExternalSemaphore asking = image.addExternalSemaphore();
    const auto create = [](const ExternalSemaphore& changed) {
        return ask("Create", 0, 0, 0, 0, changed.index).orStop();
    };

    image.define("ByteArray", "serve", [&](Expr listener) {
        ImageSocket{listener, listening.semaphore}.waitWhile(ask("ConnectionStatus", listener) == Waiting);
        const Variable server = ask("Accept", listener, 0, 0, serving.index).orStop();
        // One client is all that is expected, so the listener can go as soon as it has been
        // accepted.
        ask("Destroy", listener).orStop();
        ImageSocket{server, serving.semaphore}.echo();
        ask("Destroy", server).orStop();
    });
    image.define("ByteArray", "exchange:", [&](Expr handle, Expr byte) {
        const ImageSocket client{handle, asking.semaphore};
        const Variable buffer = newObject("ByteArray", Size).send("atAllPut:", byte);
        client.sendAll(buffer, Size);
        Variable received = 0;
        Variable count;
        // The echo may arrive in pieces, so this goes on until all 1000 bytes are back.
        whileTrue(received < Size, [&] {
            // Without this, bytes left from the previous piece could pass for an echo.
            buffer.send("atAllPut:", 0);
            client.receive(buffer, count);
            expect(count > 0, "the echo has ended");
            forRange(1, count, [&](Expr i) { expect(buffer.at(i) == byte, "the echo is wrong"); });
            received += count;
        });
    });
    image.define("SmallInteger", "converse", [&](Expr) {
        const Variable listener = create(listening);
        // Port 0 lets the system choose a free one, which the client then learns from LocalPort.
        ask("ListenOnPortBacklog", listener, 0, 1).orStop();
        const Variable client = create(asking);
        ask("ConnectToPort", client, Loopback, ask("LocalPort", listener)).orStop();
        const Variable served = newSemaphore();
        // The server needs a process of its own, since the client's side of the conversation runs
        // in this one.
        block([&] {
            listener.send("serve");
            served.send("signal");
        }).send("fork");
        ImageSocket{client, asking.semaphore}.waitWhile(ask("ConnectionStatus", client) == Waiting);
        forRange(1, Exchanges, [&](Expr byte) { client.send("exchange:", byte); });
        // Closing the client ends the server's echo. Waiting for served then makes sure that both
        // ends are gone before the next round uses the same semaphores.
        ask("Destroy", client).orStop();
        served.send("wait");
    });
}

// ---- Sound: the device is started, fed for a while, and stopped.

void defineSound(Image& image) {
    constexpr int Rate = 22050, Frames = 1024, Buffers = 6;
    const ExternalSemaphore ready = image.addExternalSemaphore();
    const auto sound = [](const std::string& name, const auto&... arguments) {
        return named("SoundPlugin", "primitiveSound" + name, nil, arguments...).orStop();
    };
    image.define("SmallInteger", "play", [&](Expr) {
        sound("StartWithSemaphore", Frames, Rate, true, ready.index);
        Variable played = 0;
        whileTrue(played < Buffers * Frames, [&] {
            // Asks again after each signal, because one may be left from earlier and not mean that
            // there is room now.
            whileTrue(sound("AvailableSpace") == 0, [&] { Expr{ready.semaphore}.send("wait"); });
            // Counts the frames that the device took, which may be fewer than were offered. The
            // sample value follows the count, so it changes from buffer to buffer.
            played +=
                sound("PlaySamples", Frames, newObject("WordArray", Frames).send("atAllPut:", played), 1);
        });
        sound("Stop");
    });
}

// ---- A round. Each time that the main process wakes, the workers change places.

void defineRound(Image& image) {
    image.define("SmallInteger", "round", [](Expr round) {
        const Variable done = newSemaphore();
        const auto jobs = {"allocate", "relay", "draw", "converse", "play"};
        for (const char* job : jobs) {
            block([&] {
                round.send(job);
                done.send("signal");
            }).send("forkAt:", WorkerPriority);
        }
        // The range includes both ends, so there are one to eight delays: round 10 waits three
        // times, 9 ms in all. The snapshots thus catch the workers at different points.
        forRange(0, round % 8, [](Expr) { delay(SliceMilliseconds); });
        // True only in an image resumed from the snapshot, which checks its trees, reports and
        // quits. The program that saved it goes on below.
        ifTrue(snapshot(), [&] {
            round.send("checkTrees");
            report(true);
            quit();
        });
        // The semaphore is new in each round and nobody waits on it, so its excess signals are the
        // number of finished jobs.
        whileTrue(done.send("excessSignals") < jobs.size(), [] { delay(SliceMilliseconds); });
    });
}

}  // namespace

void buildSoakImage(Image& image) {
    for (const auto define : {defineTrees, defineRelay, defineDrawing, defineEcho, defineSound, defineRound})
        define(image);
    image.main([] {
        // Has to come before the first round, whose conversation needs sockets.
        named("SocketPlugin", "primitiveInitializeNetwork", nil, 0).orStop();
        Variable rounds = 0;
        Variable key = 0;
        // The character is in the low byte of the key. The initial 0 is not the quit key, so the
        // first stage starts without one.
        whileTrue(key % 256 != int{QuitKey}, [&] {
            forRange(1, RoundsPerStage, [&](Expr) {
                rounds += 1;
                rounds.send("round");
            });
            report(rounds);
            // Forgets the last key, so that the loop below waits for a new one.
            key = nil;
            whileTrue(key.isNil(), [&] {
                delay(SliceMilliseconds);
                key = Expr{nil}.send("nextKey");
            });
        });
    });
}

}  // namespace gorvel::test
