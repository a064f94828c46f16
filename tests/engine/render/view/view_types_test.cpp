#include "engine/render/view/view_types.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace view_types_test {

quon::IObjectTypeInfo* Type(quon::EViewType t) { return quon::GetViewTypeInfo(t); }

TEST(ViewTypes, DescriptorWritersStopAtTheEndOfTheirLists) {
    struct Case {
        quon::EViewType type;
        std::uint32_t count, first, expected;
    };
    const Case cases[] = {
        {quon::E_ViewTypeView, 60, 50, 3},   {quon::E_ViewTypeView, 1, 53, 0},
        {quon::E_ViewTypeView, 0, 0, 0},     {quon::E_ViewTypeViewParam, 10, 0, 7},
        {quon::E_ViewTypeCommonViewSetting, 200, 0, 102},
        {quon::E_ViewTypeSignedDistanceField, 4, 4, 0},
        {quon::E_ViewTypeOcclusionCullingManager, 5, 1, 1},
    };
    for (const Case& c : cases) {
        quon::PropertyDescriptor out[200];
        EXPECT_EQ(Type(c.type)->GetDescriptors(out, c.count, c.first), c.expected) << c.type << " " << c.first;
    }
    quon::PropertyDescriptor d[3];
    ASSERT_EQ(Type(quon::E_ViewTypeView)->GetDescriptors(d, 3, 50), 3u);
    EXPECT_STREQ(d[2].name, "SnowDeformEditTextureManagerObjectNameHash");
    EXPECT_EQ(d[0].nameHash, quon::TypePathHash("ScreenLayoutDLDataCopyBufferSize"));
    EXPECT_EQ(d[0].typeCode, 0x05000001u);
    EXPECT_STREQ(reinterpret_cast<const char*>(d[0].annotation), "");
    // Member descriptors: View 2, ViewParam 7 with the two unit counts swapped, the others none.
    quon::PropertyDescriptor m[8];
    EXPECT_EQ(Type(quon::E_ViewTypeView)->GetLayoutDescriptors(m, 8, 0), 2u);
    ASSERT_EQ(Type(quon::E_ViewTypeViewParam)->GetLayoutDescriptors(m, 8, 0), 7u);
    EXPECT_STREQ(m[2].name, "ParallelSortPrimitiveUnitNum");
    EXPECT_EQ(m[2].annotation, 12u);
    EXPECT_EQ(m[3].annotation, 8u);
    EXPECT_NE(m[0].typeCode & 0x80000000u, 0u);
    for (auto t : {quon::E_ViewTypeCommonViewSetting, quon::E_ViewTypeSignedDistanceField,
                   quon::E_ViewTypeGBufferMaterialIDTable, quon::E_ViewTypeOccluderUnit,
                   quon::E_ViewTypeOcclusionCullingManager}) {
        EXPECT_EQ(Type(t)->GetLayoutDescriptors(m, 8, 0), 0u) << t;
    }
}

TEST(ViewTypes, HashesParentsAndFlags) {
    auto* view = Type(quon::E_ViewTypeView);
    EXPECT_EQ(view->GetHash(), 0x97AF26FDu);
    EXPECT_EQ(view->GetParentCount(), 2u);
    EXPECT_EQ(view->GetParentHash(0), 0x0E63FCF8u);
    EXPECT_EQ(view->GetParentHash(1), 0x0996EDC2u);
    EXPECT_EQ(view->GetParentHash(2), 0u);
    EXPECT_EQ(Type(quon::E_ViewTypeCommonViewSetting)->GetParentHash(0), 0x97AF26FDu);
    EXPECT_EQ(Type(quon::E_ViewTypeOccluderUnit)->GetParentHash(1), 0u);
    EXPECT_TRUE(view->RecordHook(nullptr, nullptr));
    EXPECT_TRUE(Type(quon::E_ViewTypeViewParam)->RecordHook(nullptr, nullptr));
    EXPECT_FALSE(Type(quon::E_ViewTypeOccluderUnit)->RecordHook(nullptr, nullptr));
    const char* name = nullptr;
    EXPECT_STREQ(*Type(quon::E_ViewTypeGBufferMaterialIDTable)->GetName(&name), "GBufferMaterialIDTable");
}

quon::PropertyValue Value(const char* name, std::uint32_t typeCode, const void* data) {
    return {typeCode, quon::TypePathHash(name), name, 1, data};
}

TEST(ViewTypes, ViewValuesTakeOnlyTheirTypeCodeAndPairsStopAt32) {
    const std::uint32_t one = 7;
    std::uint32_t params[40], cameras[40];
    for (std::uint32_t i = 0; i < 40; ++i) params[i] = cameras[i] = i + 1;
    const std::uint32_t tempBuffer = 4096;
    const quon::PropertyValue values[] = {
        Value("ClusterNum", 0x05000001u, &one),        // one element instead of three: not taken
        Value("ViewParamObjectNameHash", 0x05000002u, params),
        Value("CameraObjectNameHash", 0x05000003u, cameras),
        Value("TempBufferSize", 0x05000001u, &tempBuffer),
        Value("MaxHairNum", 0x04000001u, &one),        // wrong element type: the absent 128
    };
    const quon::PropertyValueList list{5, values};
    quon::SViewProperties p = quon::ReadViewProperties(&list, nullptr);
    EXPECT_EQ(p.clusterNum[0], 0u);
    EXPECT_EQ(p.pairCount, 2u);
    EXPECT_EQ(p.words[6], 4096u);
    EXPECT_EQ(p.words[14], 128u);
    EXPECT_EQ(p.words[30], 1u) << "EffectParallelLightNum's absent value";
    EXPECT_FLOAT_EQ(p.shadowElevationClamp[0], -90.0f);

    const quon::PropertyValue many[] = {Value("ViewParamObjectNameHash", 0x05000028u, params),
                                        Value("CameraObjectNameHash", 0x05000028u, cameras)};
    const quon::PropertyValueList manyList{2, many};
    EXPECT_EQ(quon::ReadViewProperties(&manyList, nullptr).pairCount, 32u);
    const quon::PropertyValueList onlyParams{1, many};
    EXPECT_EQ(quon::ReadViewProperties(&onlyParams, nullptr).pairCount, 0u);

    // The common setting overrides; its "ClusterMaxSDFInstanceNum" of -1 keeps 8 x the View's own.
    quon::SCommonViewSetting common = quon::SCommonViewSetting::AbsentValues();
    *common.WordPointer(quon::E_CvsEffectLightGroupID) = 9;  // outside 1..8: not taken
    *common.WordPointer(quon::E_CvsScreenLayoutDLIndexBufferSize) = 77;
    *common.WordPointer(quon::E_CvsMaxSDFNum) = 3;
    const std::uint32_t sdf = 5;
    const quon::PropertyValue sdfValue[] = {Value("ClusterMaxSDFNum", 0x05000001u, &sdf)};
    const quon::PropertyValueList sdfList{1, sdfValue};
    p = quon::ReadViewProperties(&sdfList, &common);
    EXPECT_EQ(p.words[18], 0u);
    EXPECT_EQ(p.words[48], 77u);
    EXPECT_EQ(p.words[42], 3u);
    EXPECT_EQ(p.sdfInstanceCount, 40u);
}

TEST(ViewTypes, CommonViewSettingKeepsItsValuesInTheTypeInfo) {
    quon::SCommonViewSetting* kept = quon::GetTypeCommonViewSetting();
    EXPECT_EQ(kept->Word(quon::E_CvsVisiblityFlag), 0xF1FBFFFFu) << "record defaults before any object";
    const std::int32_t negative = -5;
    const std::uint32_t culling = 2;
    const float clip[6] = {1, 2, 3, 4, 5, 6};
    const quon::PropertyValue values[] = {
        Value("ClusterMaxPolyLightNum", 0x04000001u, &negative),
        Value("FrustumViewCullingType", 0x05000001u, &culling),
        Value("ClipPlanes", 0x08000006u, clip),
    };
    const quon::PropertyValueList list{3, values};
    quon::CObjectRecord record;
    ASSERT_TRUE(quon::GetViewTypeInfo(quon::E_ViewTypeCommonViewSetting)->Create(nullptr, nullptr, &record, &list));
    EXPECT_EQ(record.instance, kept);
    EXPECT_EQ(kept->Word(quon::E_CvsVisiblityFlag), 2147483647u);
    EXPECT_EQ(kept->Word(quon::E_CvsClusterMaxPolyLightNum), 0xFFFFFFFFu);
    EXPECT_EQ(kept->Word(quon::E_CvsFrustumViewCullingType), 2u);
    EXPECT_EQ(kept->Word(quon::E_CvsFlagEX2), 1u) << "bit 0 forced on";
    float readBack[6];
    std::memcpy(readBack, kept->WordPointer(5), sizeof(readBack));
    EXPECT_FLOAT_EQ(readBack[5], 6.0f);
    EXPECT_EQ(kept->Word(6), 0u) << "EditPlane follows the six clip planes";
    quon::GetViewTypeInfo(quon::E_ViewTypeCommonViewSetting)->Destroy(nullptr, nullptr, &record);
}

} // namespace view_types_test
