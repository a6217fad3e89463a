#include "plist/Value.h"

#include <gtest/gtest.h>

using namespace plist;

TEST(Value, NumbersCompareByNumericValueWhateverTheirKind) {
    Array ones(7, Value(1));
    Array trues(7, Value(true));
    EXPECT_EQ(Value(ones), Value(trues));
    EXPECT_EQ(Value(2), Value(2.0));
    EXPECT_NE(Value(2), Value(2.5));
    EXPECT_NE(Value(0), Value(""));
    EXPECT_NE(Value("1"), Value(1));
    // Above the signed range: equal to itself and to the real of its value, never to the largest
    // signed integer it reads as.
    const Value large(18446744073709551615ULL);
    EXPECT_TRUE(large.isInteger());
    EXPECT_EQ(large, Value(18446744073709551615ULL));
    EXPECT_EQ(large, Value(18446744073709551615.0));
    EXPECT_NE(large, Value(INT64_MAX));
    EXPECT_NE(large, Value(9223372036854775808ULL));
    EXPECT_EQ(large.asInteger(), INT64_MAX);
    EXPECT_TRUE(large.asBool());
    EXPECT_FALSE(Value(9223372036854775807ULL).isLargeUnsigned());
    EXPECT_THROW((void)Value(-1).asUnsigned(), TypeError);
}

TEST(Value, DictionariesCompareByContentNotOrder) {
    Dictionary a{{"days", Array(7, Value(true))}, {"times", Array{0, 0, 0, 0}}};
    // Differs from a both in key order and in holding 1 where a holds true; neither counts.
    Dictionary b{{"times", Array{0, 0, 0, 0}}, {"days", Array(7, Value(1))}};
    EXPECT_EQ(a, b);
    b.set("times", Array{0, 0, 1, 0});
    EXPECT_NE(a, b);
    EXPECT_NE((Dictionary{{"nil", "nil"}}), (Dictionary{{"nil", "nil"}, {"x", 1}}));
}

TEST(Value, TypedAccessorsThrowTypeErrorNamingTheKinds) {
    Value v("text");
    try {
        (void)v.asDate();
        FAIL() << "no exception";
    } catch (const TypeError& e) {
        EXPECT_STREQ(e.what(), "expected date, found string");
    }
    EXPECT_THROW((void)Value().asArray(), TypeError);
    // Reals are cut toward zero, not rounded, and one beyond the range of int64 is held at the
    // limit, where a plain cast would be undefined.
    EXPECT_EQ(Value(3.9).asInteger(), 3);
    EXPECT_EQ(Value(-3.9).asInteger(), -3);
    EXPECT_EQ(Value(1e300).asInteger(), INT64_MAX);
    EXPECT_TRUE(Value(2).asBool());
}

TEST(Dictionary, KeepsInsertionOrderAndReplacesInPlace) {
    Dictionary d;
    for (int i = 0; i < 40; ++i) // past the size where the hash index takes over
        d.set("k" + std::to_string(i), i);
    d.set("k3", "three");
    EXPECT_EQ(d.size(), 40u);
    EXPECT_EQ(d.entries()[3].first, "k3");
    EXPECT_EQ(d.at("k3"), Value("three"));
    EXPECT_TRUE(d.erase("k0"));
    EXPECT_FALSE(d.contains("k0"));
    // Erasing k0 moves the others up one place, so a lookup of k39 depends on the index having
    // followed them.
    EXPECT_EQ(d.at("k39"), Value(39));
    Dictionary copy = d;
    EXPECT_EQ(copy.at("k20"), Value(20));
    EXPECT_THROW((void)d.at("absent"), TypeError);
}

// Copies share their text, data or container until one of them changes; the change is that copy's own.
TEST(Value, CopiesShareTheirStorageUntilOneChanges) {
    Value original(Array{Dictionary{{"text", std::string(100, 'x')}}, Data(64, 1)});
    Value copy = original;
    EXPECT_EQ(copy.storage(), original.storage());
    EXPECT_TRUE(original.sharesStorage());

    copy.asArray()[0].asDictionary().set("text", "changed");
    copy.asArray().push_back(3);
    EXPECT_NE(copy.storage(), original.storage());
    EXPECT_EQ(original.asArray().size(), 2u);
    EXPECT_EQ(original.asArray()[0].asDictionary().at("text").asString(), std::string(100, 'x'));
    EXPECT_EQ(copy.asArray()[0].asDictionary().at("text").asString(), "changed");
    EXPECT_EQ(copy.asArray()[1].storage(), original.asArray()[1].storage())
        << "what did not change stays shared";

    Value alone(Array{1, 2});
    const void* before = alone.storage();
    alone.asArray().push_back(3); // nothing else holds it: changed in place
    EXPECT_EQ(alone.storage(), before);
    EXPECT_FALSE(alone.sharesStorage());
}

namespace {

// A tree of `levels` arrays, each holding the next twice: 2^levels paths over levels + 1 nodes.
Value doubling(int levels, const std::string& leaf) {
    Value tree = leaf;
    for (int i = 0; i < levels; ++i)
        tree = Array{tree, tree};
    return tree;
}

} // namespace

// Comparing trees of shared nodes visits each pair of nodes once, not each path (2^200 here).
TEST(Value, SharedTreesCompareInTimeBoundedByTheirNodes) {
    const Value a = doubling(200, "leaf");
    const Value b = doubling(200, "leaf");
    EXPECT_NE(a.storage(), b.storage());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, doubling(200, "other"));
    EXPECT_NE(a, doubling(199, "leaf"));
}
