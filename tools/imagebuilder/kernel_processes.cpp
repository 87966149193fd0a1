// The kernel's scheduler, its processes, and delays.
#include "tools/imagebuilder/kernel.h"

namespace gorvel::builder::kernel {

namespace {

// The order is the machine's layout of a process. The shape of Process has 8 fields, one more than
// are named here.
enum ProcessFields {
    NextLinkField,
    StackField,
    PcField,
    MethodField,
    FrameHandlesField,
    PriorityField,
    ListField
};
// A Semaphore is a LinkedList with a third field, so the first two serve both.
enum ListFields { FirstField, LastField, ExcessSignalsField };
enum SchedulerFields { ProcessListsField, ActiveProcessField };
// The first three are the fixed fields of StackChunk. ReceiverSlotField is the first indexed slot,
// so its value, 3, is also the number of fixed fields.
enum ChunkFields { StackPointerField, GrowthField, SlackField, ReceiverSlotField, SavedPcSlotField };
// An alarm is an Array of three. Its link must stay at index 0, where the Box that heads the chain
// has its one field: ringAlarms treats the head as if it were an alarm.
enum AlarmFields { NextAlarmField, SemaphoreField, DueTimeField };

// The slot that fillWellKnownObjects leaves nil.
constexpr size_t SchedulerAssociationIndex = 3;
constexpr int ProcessFieldCount = 8;
constexpr int BottomFrameSlots = 3;  // a receiver, and a frame link that leads nowhere
constexpr uint32_t SmallStackSlots = 64;
constexpr int StackGrowth = 64;
constexpr int StackTrimSlack = 2048;
constexpr int IdleMicroseconds = 2000;

Literal stackChunk(uint32_t slots) {
    // For 64 slots this makes 3 + 64 fields. What is not set below stays nil, the receiver
    // included. There must be at least BottomFrameSlots slots, or the bottom frame does not fit.
    Literals fields(ReceiverSlotField + slots);
    fields[StackPointerField] = BottomFrameSlots;
    fields[GrowthField] = StackGrowth;
    fields[SlackField] = StackTrimSlack;
    fields[SavedPcSlotField] = 0;
    return instanceOf("StackChunk", fields);
}

// A process that is about to run `method`, which must never return, on nil.
Literal process(Object method, int priority, uint32_t stackSlots) {
    // The process is on no list yet, so its link and its list stay nil.
    Literals fields(ProcessFieldCount);
    fields[StackField] = stackChunk(stackSlots);
    fields[PcField] = 1;
    fields[MethodField] = method;
    fields[PriorityField] = priority;
    return instanceOf("SuspendedProcess", fields);
}

// Puts a process on the list of its priority, where it is alone.
void addBackgroundProcess(Image& image, Object scheduler, Object method, int priority) {
    const Object added = image.add(process(method, priority, SmallStackSlots));
    // Priorities start at 1 and fields at 0: the idle process goes to list 0, the timer process to
    // list 7.
    const Object list =
        image.field(image.field(scheduler, ProcessListsField), static_cast<size_t>(priority - 1));
    // First and last are both overwritten, so a second process of the same priority would push the
    // first off its list.
    image.setField(list, FirstField, added);
    image.setField(list, LastField, added);
    image.setField(added, ListField, list);
}

void defineForking(Image& image, Expr scheduler) {
    image.define("Object", "activeProcess", [&] { return scheduler.field(ActiveProcessField); });
    image.define("Process", "priority", [](Expr self) { return self.field(PriorityField); });
    image.define("Semaphore class", "new", [] {
        const Variable semaphore = sendSuper("new");
        // A new instance has nil in its fields, but the count of signals has to start as a number.
        semaphore.setField(ExcessSignalsField, 0);
        answer(semaphore);
    });

    // The bottom frame has nowhere to return to, so once the closure is done the process suspends
    // itself. The loop does so again if someone resumes it.
    const Object bottom = image.define("Closure", "runAsProcess", [](Expr self) {
        self();
        forever([&] { self.send("activeProcess").send("suspend"); });
    });
    // Builds at run time what stackChunk and process describe at build time, so a change of layout
    // must be made in both places. Here the receiver is the closure, on which runAsProcess runs.
    image.define("Closure", "newProcessAt:", [&](Expr self, Expr priority) {
        const Variable stack = newObject("StackChunk", SmallStackSlots);
        stack.setField(StackPointerField, 0);
        stack.setField(GrowthField, StackGrowth);
        stack.setField(SlackField, StackTrimSlack);
        // The pointer is a number before this send, and covers the bottom frame before the slots
        // are filled.
        stack.send("stackPointer:", BottomFrameSlots);
        stack.setField(ReceiverSlotField, self);
        stack.setField(SavedPcSlotField, 0);

        const Variable made = newObject("SuspendedProcess");
        made.setField(StackField, stack);
        made.setField(PcField, 1);
        made.setField(MethodField, bottom);
        made.setField(PriorityField, priority);
        answer(made);
    });
    image.define("Closure", "forkAt:", [](Expr self, Expr priority) {
        return self.send("newProcessAt:", priority).send("resume");
    });
    image.define("Closure", "fork",
                 [](Expr self) { return self.send("forkAt:", self.send("activeProcess").send("priority")); });
    // The new process queues behind those of its priority that are ready. Waiting for its signal
    // therefore gives them a turn first.
    image.define("Object", "yield", [] {
        const Variable turn = newSemaphore();
        block([&] { turn.send("signal"); }).send("fork");
        turn.send("wait");
    });
}

// The machine has one timer. A process of the highest priority shares it among a chain of alarms.
// Answers the method of that process.
Object defineDelays(Image& image) {
    // Both objects are made once, at build time, and the methods below refer to these same two.
    const Expr alarms = image.add(instanceOf("Box", {nil}));  // its one field is the link to the first alarm
    const Expr timer = image.add(instanceOf("Semaphore", {nil, nil, 0}));

    // New alarms go to the front, so the chain is not sorted by time. The signal wakes the timer
    // process, which then works out afresh what is due next.
    image.define("Semaphore", "signalAfter:", [&](Expr self, Expr duration) {
        const Variable alarm = newArrayOf({nil, self, milliseconds() + duration});
        // No send comes between these two, so no other process can.
        alarm.setField(NextAlarmField, alarms.field(NextAlarmField));
        // The new alarm must take over the old chain before the head points to it; the other way
        // round it would link to itself and the rest would be lost.
        alarms.setField(NextAlarmField, alarm);
        timer.send("signal");
    });
    // signalAfter: answers its receiver, so wait goes to the new semaphore. If the alarm rings
    // before the wait, the semaphore has counted the signal and the wait ends at once.
    image.define("Integer", "millisecondsDelay",
                 [](Expr self) { newSemaphore().send("signalAfter:", self).send("wait"); });

    // Walks the whole chain, rings and unlinks the alarms that are due, and sets the timer for the
    // earliest of the rest. At time 1000, with alarms for 990, 1040 and 1020, it rings the first
    // and sets the timer for 1020.
    image.define("UndefinedObject", "ringAlarms", [&](Expr self) {
        Variable earliest;
        Variable previous = alarms;
        whileTrue(!previous.field(NextAlarmField).isNil(), [&] {
            const Variable alarm = previous.field(NextAlarmField);
            const Expr dueTime = alarm.field(DueTimeField);
            // After unlinking, previous stays where it is, since its link already leads to the
            // next alarm.
            const auto ring = [&] {
                previous.setField(NextAlarmField, alarm.field(NextAlarmField));
                alarm.field(SemaphoreField).send("signal");
            };
            ifTrue(dueTime <= milliseconds(), ring, [&] {
                ifTrue(earliest.isNil() || dueTime < earliest, [&] { earliest = dueTime; });
                previous = alarm;
            });
        });
        // With no alarm left the timer is not set; the next signalAfter: wakes the process.
        ifTrue(!earliest.isNil(), [&] { self.send("signal:atMilliseconds:", timer, earliest); });
    });
    return image.define("UndefinedObject", "runTimer", [&](Expr self) {
        forever([&] {
            // Signalled by the clock and by signalAfter: alike. A signal too many costs one more
            // walk and does no harm.
            timer.send("wait");
            self.send("ringAlarms");
        });
    });
}

}  // namespace

void defineProcesses(Image& image, const KernelOptions& options) {
    // One empty list for each priority from 1 to TimerPriority.
    const Literals lists(TimerPriority, instanceOf("LinkedList", {nil, nil}));
    const Object scheduler = image.addGlobal("Processor", instanceOf("Scheduler", {arrayOf(lists), nil}));
    image.setWellKnown(SchedulerAssociationIndex,
                       instanceOf("Association", {symbol("Processor"), scheduler}));
    defineForking(image, scheduler);

    // An empty main, so that start has something to send until a program defines its own.
    image.main([] {});
    // Quitting after main keeps the rule that a process's first method must not return.
    const Object start = image.define("UndefinedObject", "start", [](Expr self) {
        self.send("main");
        quit();
    });
    // The main process starts as the active one, so it is on none of the lists.
    image.setField(scheduler, ActiveProcessField, process(start, MainPriority, options.stackSlots));
    if (!options.hasBackgroundProcesses) return;

    // With the lowest priority, it runs when no other process can, and gives the time back in
    // turns of 2000 microseconds.
    const Object idle = image.define("UndefinedObject", "idle", [](Expr self) {
        forever([&] { self.send("relinquishFor:", IdleMicroseconds); });
    });
    addBackgroundProcess(image, scheduler, idle, IdlePriority);
    addBackgroundProcess(image, scheduler, defineDelays(image), TimerPriority);
}

}  // namespace gorvel::builder::kernel
