// Ten chimes: voices of SoundGenerationPlugin, played through SoundPlugin by a process of their own.
#pragma once

#include "tools/imagebuilder/globals.h"

namespace gorvel::sample {

using namespace builder;

class Synthesiser {
public:
    static constexpr int NoteCount = 10;

    explicit Synthesiser(Image& image);

    // Forks the process, which a snapshot keeps.
    void start() const;
    // A sound device ends with the run that opened it. The next note opens one again.
    void forgetDevice() const { hasDevice_ = nil; }
    // To be called for each frame. Where there is no device to ask for samples, this keeps the time.
    void tick() const;

    // Notes count from 1, upwards.
    void strike(const Expr& note) const;
    // From 1.0 when it is struck, down to 0.0.
    Expr loudnessOf(const Expr& note) const;
    Expr isSounding() const { return isSounding_; }
    // One of the samples that were mixed last, from -1.0 to 1.0. They count from 1.
    Expr sampleAt(const Expr& index) const;

private:
    void mix() const;

    Object voices_;
    Object buffer_;
    ExternalSemaphore wantsSamples_;
    Global hasDevice_;  // nil until it has been tried
    Global isSounding_;
};

}  // namespace gorvel::sample
