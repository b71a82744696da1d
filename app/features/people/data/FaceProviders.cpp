// The default of faceAnalyzerProvider (FaceAnalyzer.h).
#include "app/features/people/application/FaceAnalyzer.h"
#include "app/features/people/data/OpenCvFaceAnalyzer.h"
#include "app/services/AssetProviders.h"

namespace bn {

// Builds the OpenCV analyzer on the app's asset bundle and ties its life to the provider: the
// dispose callback holds its own reference, so the analyzer still exists when it is closed.
const Provider<std::shared_ptr<FaceAnalyzer>> faceAnalyzerProvider{
    "faceAnalyzer",
    [](Ref& ref) {
        auto analyzer =
            std::make_shared<OpenCvFaceAnalyzer>(ref.read(assetBundleProvider), OpenCvFaceAnalyzer::Options{});
        ref.onDispose([analyzer] { analyzer->close(); });
        return std::shared_ptr<FaceAnalyzer>(analyzer);
    },
    ProviderLifetime::AutoDispose};

}  // namespace bn
