#pragma once
#include <vector>

namespace bn {

// The cosine similarity of two embeddings, in [-1, 1]; -1 when they cannot be
// compared (different or zero lengths, a zero vector). NaN in an embedding
// gives NaN, which compares false with every threshold.
double faceSimilarity(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace bn
