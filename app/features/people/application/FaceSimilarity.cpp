/*
 * Scores how alike two embeddings are from their angle alone, summing the dot product and both
 * squared norms in one pass: (1, 0) against (3, 4) gives 3 / 5 = 0.6.
 */
#include "app/features/people/application/FaceSimilarity.h"

#include <cmath>

namespace bn {

double faceSimilarity(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size() || a.empty())
        return -1;
    double dot = 0;
    double normA = 0;
    double normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    if (normA <= 0 || normB <= 0)
        return -1;
    return dot / std::sqrt(normA * normB);
}

}  // namespace bn
