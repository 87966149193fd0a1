#include "tests/whole/sweep.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "core/modules/loader.h"
#include "tests/support/heap_check.h"
#include "tests/whole/operands.h"
#include "tests/whole/progress.h"

namespace gorvel::test {
namespace {

#ifdef _WIN32
constexpr bool IsSanitized = false;
#else
constexpr bool IsSanitized = true;
#endif

constexpr size_t MostOperands = 16;
constexpr int CallsBetweenHeapChecks = 64;
// Calls for each operand read, without getting further, before a search is given up.
constexpr size_t Patience = 1000;
constexpr int Searches = 4;
constexpr size_t RandomStepsPerOperand = 100;
constexpr int MixedRounds = 20;
constexpr int FewMixedRounds = 5;

struct Trial {
    std::string function;
    Literals operands;
    Progress progress{};
};

class Sweep {
public:
    Sweep(std::string module, const Setting& setting, std::function<void()> chooseBackEnd, Effort effort)
        : module_(std::move(module)),
          setting_(setting),
          chooseBackEnd_(std::move(chooseBackEnd)),
          effort_(effort) {}

    // Answers whether the primitive ever succeeded.
    bool examine(const std::string& function) {
        bool hasSucceeded = false;
        isCostly_ = std::ranges::count(setting_.costly, function) != 0;
        renew();
        for (size_t count = 1; count <= MostOperands; ++count) {
            Trial& trial = trials_.emplace_back(search(function, count));
            hasSucceeded |= trial.progress.succeeded;
            if (trial.progress.operandsRead.empty()) {
                // What reads no operand need not be mixed in with every count.
                if (!trial.progress.succeeded || count > 1) trials_.pop_back();
                continue;
            }
            isRepeatable_ = true;
            if (trial.progress.succeeded && !attempt(function, trial.operands).succeeded) {
                isRepeatable_ = false;
                renew();
            }
            if (effort_ == Effort::Full) spoilEveryPlace(trial, isCostly_ ? fewOddValues() : oddValues());
            passOneObjectTwice(trial);
            wander(trial, effort_ == Effort::Full && !isCostly_ ? RandomStepsPerOperand : 1);
        }
        checkHeap("after " + function);
        return hasSucceeded;
    }

    // Orders that no image should use: reading what is closed, stopping what never started.
    void mix() {
        const int rounds = effort_ == Effort::Slight ? 1
                           : setting_.costly.empty() ? MixedRounds
                                                     : FewMixedRounds;
        for (int round = 0; round < rounds; ++round) {
            renew();
            for (size_t i = 0; i < trials_.size(); ++i) {
                const Trial& trial = anyOf(trials_);
                attempt(trial.function, oneIn(2) ? trial.operands : spoiled(trial));
            }
        }
        checkHeap("after the mixed calls");
        tidy();
    }

private:
    // ---- Finding a call that succeeds

    Trial search(const std::string& function, size_t operandCount) {
        Trial best{function, Literals(operandCount)};
        best.progress = attempt(function, best.operands);
        if (best.progress.refusedArgumentCount) return {function, best.operands};
        const Trial start = best;
        for (const Literal& object : plausible_)
            if (isWholeCall(object) && object.fields().size() == operandCount) {
                best.operands.assign(object.fields().begin(), object.fields().end());
                best.progress = attempt(function, best.operands);
            }
        for (int i = 0; i < Searches && !best.progress.succeeded; ++i)
            if (Trial found = climb(start); found.progress.rank() > best.progress.rank()) best = found;
        return best;
    }

    Trial climb(Trial trial) {
        for (size_t idle = 0; !trial.progress.succeeded; ++idle) {
            const size_t patience = Patience * trial.progress.operandsRead.size();
            if (idle >= patience) break;
            // Objects are taken apart only when none of them will do as it is.
            const Place place =
                idle < patience / 4 ? Place{anyOf(trial.progress.operandsRead)} : anyPlace(trial);
            const Literals operands = withValueAt(trial.operands, place, likelyValueFor(place));
            const Progress progress = attempt(trial.function, operands);
            if (progress.operandsRead.empty() || progress.rank() < trial.progress.rank()) continue;
            if (progress.rank() > trial.progress.rank()) idle = 0;
            trial = {trial.function, operands, progress};
        }
        return trial;
    }

    Literal likelyValueFor(const Place& place) {
        const Literal& value = anyOf(plausible_.empty() || oneIn(2) ? ordinaryValues() : plausible_);
        // Large objects inside each other would grow without end.
        constexpr size_t MostInnerFields = 5;
        const bool isLarge =
            value.kind() == Literal::Kind::Pointers && value.fields().size() > MostInnerFields;
        return isLarge && place.size() > 1 ? nil : value;
    }

    // ---- Spoiling it

    void spoilEveryPlace(const Trial& trial, const Literals& odd) {
        for (const size_t operand : trial.progress.operandsRead)
            for (const Place& place : placesIn(trial.operands, operand)) {
                // Of the parts of an operand's parts there are too many for each primitive to meet them all.
                if (place.size() > 2 && !oneIn(4)) continue;
                for (const Literals& values : {odd, neighboursOf(valueAt(trial.operands, place))})
                    for (const Literal& value : values)
                        attemptNear(trial, withValueAt(trial.operands, place, value));
            }
    }

    void passOneObjectTwice(const Trial& trial) {
        for (const size_t from : trial.progress.operandsRead)
            for (const size_t to : trial.progress.operandsRead) {
                Literals operands = withValueAt(trial.operands, {to}, trial.operands[from]);
                if (from == to || operands[from].kind() < Literal::Kind::Pointers ||
                    !setting_.isHarmless(trial.function, operands))
                    continue;
                operands[from] = operands[to] = Machine::make(operands[from]);
                if (call(trial.function, operands).succeeded) restore(trial);
            }
    }

    // Keeps every change that the primitive accepts, so that border values meet each other.
    void wander(const Trial& origin, size_t stepsPerOperand) {
        const size_t steps = origin.progress.operandsRead.size() * stepsPerOperand;
        Trial& trial = trials_.emplace_back(origin);
        for (size_t step = 0; step < steps; ++step) {
            const Literals before = std::exchange(trial.operands, spoiled(trial));
            if (!attemptNear(origin, trial.operands)) trial.operands = before;
        }
        trials_.pop_back();
    }

    Literals spoiled(const Trial& trial) {
        if (trial.progress.operandsRead.empty()) return trial.operands;
        const Place place = anyPlace(trial);
        const Literal& value = valueAt(trial.operands, place);
        Literals choices = neighboursOf(value);
        choices.insert(choices.end(), {anyOf(oddValues()), likelyValueFor(place), damaged(value, random_)});
        return withValueAt(trial.operands, place, anyOf(choices));
    }

    bool attemptNear(const Trial& trial, const Literals& operands) {
        const bool succeeded = attempt(trial.function, operands).succeeded;
        if (succeeded) restore(trial);
        return succeeded;
    }

    // A call that succeeds may have closed a handle or taken the last of something, and those after it would
    // then fail for that reason alone.
    void restore(const Trial& trial) {
        if (!hasState_ || !trial.progress.succeeded || (isCostly_ && isRepeatable_ && !oneIn(4))) return;
        if (!(isRepeatable_ && attempt(trial.function, trial.operands).succeeded)) renew();
    }

    // Starts the module afresh, and puts its new handles in the place of the old.
    void renew() {
        tidy();
        // Unloading would do the same, but each loading searches the disk for a library.
        runIfExported("shutdownModule");
        chooseBackEnd_();
        runIfExported("initialiseModule");
        const Literals old = std::exchange(plausible_, setting_.prepare());
        for (Trial& trial : trials_)
            for (Literal& operand : trial.operands)
                if (const auto found = std::ranges::find(old, operand); found != old.end())
                    operand = plausible_.at(found - old.begin());
    }

    void runIfExported(const char* name) const {
        if (auto* const function = core::findFunction<int()>(name, module_.c_str())) function();
    }

    void tidy() { setting_.tidy(std::exchange(answers_, {})); }

    // ---- Single calls

    Progress attempt(const std::string& function, const Literals& operands) {
        return setting_.isHarmless(function, operands) ? call(function, operands) : Progress{};
    }

    Progress call(const std::string& function, const Literals& operands) {
        static const bool traces = std::getenv("GORVEL_SWEEP_TRACE") != nullptr;
        if (traces) std::cerr << function + " on " + toString(arrayOf(operands)) + "\n";
        try {
            const Progress progress = watchCall(module_, function, operands, bodies_);
            if (!progress.answer.isNil()) answers_.push_back(progress.answer);
            if (++callCount_ % CallsBetweenHeapChecks == 0) checkHeap("at or shortly before " + function);
            return progress;
        } catch (const std::logic_error& error) {
            throw std::logic_error{error.what() + (", on " + toString(arrayOf(operands)))};
        }
    }

    // A stray write lands among the operands, which are garbage by now: it must be seen before they are
    // collected.
    static void checkHeap(const std::string& when) {
        if (const std::string fault = heapFault(); !fault.empty())
            throw std::logic_error{"the heap is damaged " + when + ": " + fault};
        Machine::collectGarbage();
    }

    // ---- Chance

    bool oneIn(unsigned count) { return random_() % count == 0; }
    template <class Collection>
    const typename Collection::value_type& anyOf(const Collection& choices) {
        return choices[random_() % choices.size()];
    }
    Place anyPlace(const Trial& trial) {
        return anyOf(placesIn(trial.operands, anyOf(trial.progress.operandsRead)));
    }

    const std::string module_;
    const Setting& setting_;
    const std::function<void()> chooseBackEnd_;
    const Effort effort_;
    const bool hasState_ =
        module_.empty() || core::findFunctionInModule("shutdownModule", module_.c_str()) != nullptr;
    const Bodies bodies_ = IsSanitized && effort_ == Effort::Full && !setting_.needsBodiesInTheHeap
                               ? Bodies::Lent
                               : Bodies::InTheHeap;
    std::mt19937 random_{1};
    Literals plausible_;
    Literals answers_;
    std::deque<Trial> trials_;  // the best call of each primitive and argument count so far
    // Of the primitive in hand.
    bool isRepeatable_ = true;
    bool isCostly_ = false;
    int callCount_ = 0;
};

}  // namespace

std::vector<std::string> sweep(const std::string& module, const std::vector<std::string>& primitives,
                               const Setting& setting, Effort effort) {
    std::vector<std::string> neverSucceeded = primitives;
    for (const auto& chooseBackEnd : setting.backEnds) {
        Sweep sweep{module, setting, chooseBackEnd, effort};
        for (const std::string& function : primitives)
            if (sweep.examine(function)) std::erase(neverSucceeded, function);
        sweep.mix();
    }
    return neverSucceeded;
}

}  // namespace gorvel::test
