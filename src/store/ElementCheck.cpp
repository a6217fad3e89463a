/*
 * Decides whether a value may stand in a given array of the queue, and words the reason when it
 * may not. elementProblem picks the rule by field; the helpers return a phrase for what was found,
 * or nothing for a sound value, and ElementProblem joins the phrases into a sentence. blankElement
 * gives the replacement for a damaged value, field by field.
 */
#include "store/ElementCheck.h"

namespace store {

namespace {

// The words carry their article so that they fit into "... is X, not Y". The switch has no
// default, so compilers can warn when a type is added without a phrase.
std::string kindOf(const plist::Value& v) {
    switch (v.type()) {
    case plist::Type::Null:
        return "nothing";
    case plist::Type::Boolean:
        return "a boolean";
    case plist::Type::Integer:
        return "an integer";
    case plist::Type::Real:
        return "a real number";
    case plist::Type::String:
        return "a string";
    case plist::Type::Date:
        return "a date";
    case plist::Type::Data:
        return "data";
    case plist::Type::Array:
        return "an array";
    case plist::Type::Dictionary:
        return "a dictionary";
    case plist::Type::Uid:
        return "an object reference";
    }
    return "an unknown value";
}

// What is wrong with a value that should be an array of exactly `count` numbers.
std::optional<std::string> numbersProblem(const plist::Value& v, std::size_t count) {
    // The common sound case ends here without building any text. The steps below only find the
    // reason: [1, 2] with count 3 gives "an array of 2 elements", and [1, "x", 3] gives "an array
    // whose element 1 is a string".
    if (isArrayOfNumbers(v, count))
        return std::nullopt;
    if (!v.isArray())
        return kindOf(v);
    const plist::Array& a = v.asArray();
    if (a.size() != count)
        return "an array of " + std::to_string(a.size()) + (a.size() == 1 ? " element" : " elements");
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].isNumber())
            return "an array whose element " + std::to_string(i) + " is " + kindOf(a[i]);
    return std::nullopt;
}

// Nests the phrase of numbersProblem: "days" with six numbers becomes a dictionary whose "days" is
// an array of 6 elements.
std::optional<std::string> memberProblem(const plist::Dictionary& d, const char* key, std::size_t count) {
    const plist::Value* v = d.find(key);
    if (!v)
        return "a dictionary without \"" + std::string(key) + "\"";
    if (auto p = numbersProblem(*v, count))
        return "a dictionary whose \"" + std::string(key) + "\" is " + *p;
    return std::nullopt;
}

std::optional<std::string> extraProblem(const plist::Value& v) {
    if (!v.isDictionary())
        return kindOf(v);
    // "days" is looked at before "times" and only the first fault is told. Other keys in the
    // dictionary are not looked at.
    if (auto p = memberProblem(v.asDictionary(), "days", 7))
        return p;
    return memberProblem(v.asDictionary(), "times", 4);
}

// The firing reads a task as no task when "nil" holds "nil", and otherwise by its "type" and "path".
std::optional<std::string> taskProblem(const plist::Value& v) {
    if (!v.isDictionary())
        return kindOf(v);
    const plist::Dictionary& d = v.asDictionary();
    // This mark wins over the rest: "type" and "path" may then be missing or of any kind.
    if (const plist::Value* nil = d.find("nil"); nil && nil->isString() && nil->asString() == "nil")
        return std::nullopt;
    const plist::Value* type = d.find("type");
    if (!type)
        return std::string("a dictionary without \"type\"");
    // Only the kind is checked. A number that stands for no known task type passes here, and so
    // does any text as path.
    if (!type->isNumber())
        return "a dictionary whose \"type\" is " + kindOf(*type);
    const plist::Value* path = d.find("path");
    if (!path)
        return std::string("a dictionary without \"path\"");
    if (!path->isString())
        return "a dictionary whose \"path\" is " + kindOf(*path);
    return std::nullopt;
}

// The caller has already tested the kind; this only words the failure, so a sound value costs no
// string.
std::optional<std::string> kindProblem(const plist::Value& v, bool sound) {
    if (sound)
        return std::nullopt;
    return kindOf(v);
}

} // namespace

// The position is passed in because the problem itself knows only the field; the caller that walks
// the array has the index.
std::string ElementProblem::describe(std::size_t index) const {
    return std::string(fieldName(field)) + "[" + std::to_string(index) + "] is " + found + ", not " +
           expected;
}

std::optional<ElementProblem> elementProblem(Field field, const plist::Value& value) {
    std::optional<std::string> found;
    const char* expected = "";
    // Every case sets both texts, but `expected` is used only when `found` holds something. A
    // field added without a case would count as sound, so the switch needs one for each.
    switch (field) {
    case Field::importedUIDs:
    case Field::reminderUUID:
    case Field::reminderTypes:
    case Field::reminderDescriptions:
        found = kindProblem(value, value.isString());
        expected = "a string";
        break;
    case Field::reminderDateTimeCreated:
    case Field::reminderDateTimeFired:
    case Field::reminderDateTimeModified:
    case Field::reminderQueue:
        found = kindProblem(value, value.isDate());
        expected = "a date";
        break;
    case Field::reminderRecent:
    case Field::reminderSendEmail:
    case Field::reminderSendSMS:
        // Flags are accepted as any number, not just as booleans: 1 and true are equally sound.
        found = kindProblem(value, value.isNumber());
        expected = "a number";
        break;
    case Field::reminderRTFs:
        found = kindProblem(value, value.isData());
        expected = "data";
        break;
    case Field::reminderIntervals:
        found = numbersProblem(value, kIntervalLength);
        expected = "an array of four numbers";
        break;
    case Field::reminderOffsets:
        found = numbersProblem(value, kOffsetLength);
        expected = "an array of three numbers";
        break;
    case Field::reminderExtras:
        found = extraProblem(value);
        expected = "a dictionary of \"days\" (seven numbers) and \"times\" (four numbers)";
        break;
    case Field::reminderTasks:
        found = taskProblem(value);
        expected = "a dictionary of \"nil\": \"nil\" or of \"type\" (a number) and \"path\" (a string)";
        break;
    }
    if (!found)
        return std::nullopt;
    return ElementProblem{field, std::move(*found), expected};
}

std::optional<ElementProblem> entryProblem(const ReminderQueue& queue, std::size_t index,
                                           std::span<const Field> fields) {
    // The order of `fields` decides which problem is reported when an entry has several.
    for (Field f : fields)
        if (auto problem = elementProblem(f, queue.array(f).at(index)))
            return problem;
    return std::nullopt;
}

std::optional<plist::Value> blankElement(Field field, plist::Date now) {
    switch (field) {
    case Field::importedUIDs:
    case Field::reminderDescriptions:
        return plist::Value("");
    case Field::reminderUUID:
        // Made at each call and not shared, since an identity must tell one reminder from another
        // when sets are merged.
        return plist::Value(UUIDString());
    case Field::reminderTypes:
        return plist::Value("regular");
    case Field::reminderDateTimeCreated:
    case Field::reminderDateTimeModified:
        // The caller's moment, so an entry repaired in both dates with one `now` gets equal dates.
        return plist::Value(now);
    case Field::reminderDateTimeFired:
        // A real date and not an empty value, because the check accepts nothing but a date in this
        // array.
        return plist::Value(kDistantPast);
    case Field::reminderRecent:
    case Field::reminderSendEmail:
    case Field::reminderSendSMS:
        return plist::Value(false);
    case Field::reminderRTFs:
        return plist::Value(plist::Data{});
    case Field::reminderIntervals:
        return blankInterval();
    case Field::reminderOffsets:
        return blankOffset();
    case Field::reminderExtras:
        return blankExtra();
    case Field::reminderTasks:
        return blankTask();
    case Field::reminderQueue:
        // Without a due date there is nothing to repair, so callers must handle the empty result
        // for this field.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace store
