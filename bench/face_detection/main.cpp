// Face detection throughput through the analyzer (worker thread, decoding,
// fitting, detection, alignment, features, JPEG) against the raw cv::dnn
// forward of the detector alone, on generated photos of 640 and 2,000 px.
//
//   bench-face-detection [photos]     (default: 40 per size)
//
// The recogniser is the tests' stand-in network (the real one is not on
// these machines), so the "faces" part costs what a tiny network costs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/features/people/data/FacePhoto.h"
#include "app/features/people/data/OpenCvFaceAnalyzer.h"
#include "app/features/people/data/YuNetDetector.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString kSource = QStringLiteral(BN_SOURCE_DIR);

// The two-face fixture scaled so its longer side is `side`, with a little
// noise per photo so no two are the same, as JPEG.
std::vector<QByteArray> makePhotos(int side, int count)
{
    const cv::Mat base = cv::imread((kSource + "/tests/fixtures/faces/two_faces.jpg").toStdString(), cv::IMREAD_COLOR);
    cv::Mat scaled;
    cv::resize(base, scaled, cv::Size(side, side / 2), 0, 0, cv::INTER_CUBIC);
    std::vector<QByteArray> photos;
    for (int i = 0; i < count; ++i) {
        cv::Mat noisy = scaled.clone();
        cv::Mat noise(noisy.size(), noisy.type());
        cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(3 + i % 5));
        noisy += noise;
        std::vector<uchar> bytes;
        cv::imencode(".jpg", noisy, bytes);
        photos.emplace_back(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    return photos;
}

// The app's asset layout with the real detector and the stand-in recogniser.
std::shared_ptr<engine::AssetBundle> modelAssets(const QTemporaryDir& dir)
{
    QDir(dir.path()).mkpath(bn::kFaceModelFolder);
    QFile::copy(kSource + "/assets/face_models/" + bn::kFaceDetectorModel,
                dir.filePath(bn::kFaceModelFolder + bn::kFaceDetectorModel));
    QFile::copy(kSource + "/tests/fixtures/faces/face_recognition_stand_in.onnx",
                dir.filePath(bn::kFaceModelFolder + bn::kFaceRecognizerModel));
    return engine::createDirectoryAssetBundle(dir.path());
}

// Seconds for the analyzer to answer every photo (started beforehand).
double throughAnalyzer(bn::OpenCvFaceAnalyzer& analyzer, const std::vector<QByteArray>& photos, std::size_t& faces)
{
    int left = int(photos.size());
    faces = 0;
    const auto start = Clock::now();
    for (const auto& photo : photos) {
        analyzer.detect(photo).then([&](const bn::Result<std::vector<bn::DetectedFace>>& result) {
            faces += result ? result->size() : 0;
            --left;
        });
    }
    while (left > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for the detector network's forward alone on the same photos,
// already decoded and fitted.
double rawForward(bn::YuNetDetector& detector, const std::vector<QByteArray>& photos)
{
    std::vector<cv::Mat> inputs;
    for (const auto& photo : photos) {
        const cv::Mat bytes(1, int(photo.size()), CV_8U, const_cast<char*>(photo.constData()));
        inputs.push_back(bn::fitForDetection(cv::imdecode(bytes, cv::IMREAD_COLOR)));
    }
    const auto start = Clock::now();
    for (const auto& input : inputs)
        detector.forward(input);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTemporaryDir assetsDir;
    bn::OpenCvFaceAnalyzer analyzer(modelAssets(assetsDir), {});
    bn::YuNetDetector detector(kSource + "/assets/face_models/" + bn::kFaceDetectorModel);

    // Warm up: start the worker and run each path once.
    std::size_t faces = 0;
    throughAnalyzer(analyzer, makePhotos(640, 2), faces);
    rawForward(detector, makePhotos(640, 2));

    std::printf("%8s %8s %8s %16s %16s %8s\n", "side", "photos", "faces", "analyzer ph/s", "raw forward ph/s", "ratio");
    for (const int side : {640, 2000}) {
        const auto photos = makePhotos(side, count);
        const double analyzed = throughAnalyzer(analyzer, photos, faces);
        const double raw = rawForward(detector, photos);
        std::printf("%8d %8d %8zu %16.1f %16.1f %8.2f\n", side, count, faces, count / analyzed, count / raw,
                    analyzed / raw);
    }
    analyzer.close();
    return 0;
}
