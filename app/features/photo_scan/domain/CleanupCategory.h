#pragma once
// The six review categories, in the order the screens show them.
#include <QString>
#include <array>

namespace bn {

enum class CleanupCategory { Duplicates, Similar, LargeFiles, Screenshots, ScreenRecordings, OldPhotos };

inline constexpr std::array<CleanupCategory, 6> kCleanupCategories = {
    CleanupCategory::Duplicates,  CleanupCategory::Similar,          CleanupCategory::LargeFiles,
    CleanupCategory::Screenshots, CleanupCategory::ScreenRecordings, CleanupCategory::OldPhotos};

QString categoryTitle(CleanupCategory category);
QString categoryIcon(CleanupCategory category);
// One explanatory paragraph for the category's information sheet.
QString categoryDetails(CleanupCategory category);

}  // namespace bn
