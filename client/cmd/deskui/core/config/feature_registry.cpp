/*
 * Keeps one compile-time table of features and serves it as Qt strings. A static check ties each
 * row's position to its enum value, so an id works directly as an index, both into the raw table
 * and into the vector that the singleton builds from it on first use. Lookup by id is plain
 * indexing, while lookup by text goes through a hash from key to row index that is filled on the
 * first such call. The raw rows, the vector and the hash therefore share one order, and a change
 * to the order of one must reach all three.
 */
#include "core/config/feature_registry.h"

#include <array>
#include <string_view>

namespace core::config {

namespace {

// One feature as literals only, with no QString, so that the whole table can be constexpr and its
// order checked while compiling. The pointers and views refer to string literals, which live as
// long as the program.
struct Row {
  FeatureId id;
  // Serves both as the text that getFeatureByKey matches and as the middle part of the two text
  // keys, so changing it changes all of these at once. It is read as Latin-1, one character per
  // byte, so it has to stay plain ASCII to come out as written.
  const char* key;
  // UTF-16 because the display texts are Chinese. Names need not be unique: dhtRelayTraffic and
  // p2pRelayTraffic show the same one, so a name cannot identify a row.
  std::u16string_view name;
  // Many rows simply repeat the name here; imageResize and llmChat are among those with a text of
  // their own.
  std::u16string_view description;
  const char* category;
};

// In enum order, so that a FeatureId indexes its row.
constexpr std::array<Row, kFeatureIdCount> kRows{{
    {FeatureId::imageResize, "imageResize", u"调整大小", u"调整图片尺寸", "image"},
    {FeatureId::imageCrop, "imageCrop", u"裁剪", u"裁剪", "image"},
    {FeatureId::imageRotate, "imageRotate", u"旋转", u"旋转", "image"},
    {FeatureId::imageFlip, "imageFlip", u"翻转", u"翻转", "image"},
    {FeatureId::imageCompress, "imageCompress", u"压缩", u"压缩", "image"},
    {FeatureId::imageColorAdjust, "imageColorAdjust", u"颜色调整", u"颜色调整", "image"},
    {FeatureId::imageGrayscale, "imageGrayscale", u"灰度化", u"灰度化", "image"},
    {FeatureId::imageBlurBasic, "imageBlurBasic", u"模糊（基础）", u"模糊（基础）", "image"},
    {FeatureId::imageSharpenBasic, "imageSharpenBasic", u"锐化（基础）", u"锐化（基础）", "image"},
    {FeatureId::imageFilterBasic, "imageFilterBasic", u"滤镜（基础）", u"滤镜（基础）", "image"},
    {FeatureId::imageBorder, "imageBorder", u"添加边框", u"添加边框", "image"},
    {FeatureId::imageTextWatermark, "imageTextWatermark", u"文字水印", u"文字水印", "image"},
    {FeatureId::imageImageWatermark, "imageImageWatermark", u"图片水印", u"图片水印", "image"},
    {FeatureId::qrCodeGenerate, "qrCodeGenerate", u"生成二维码", u"生成二维码", "image"},
    {FeatureId::qrCodeDecode, "qrCodeDecode", u"识别二维码", u"识别二维码", "image"},
    {FeatureId::barcodeGenerate, "barcodeGenerate", u"生成条形码", u"生成条形码", "image"},
    {FeatureId::barcodeDecode, "barcodeDecode", u"识别条形码", u"识别条形码", "image"},
    {FeatureId::imageStitch, "imageStitch", u"图片拼接", u"图片拼接", "image"},
    {FeatureId::imageOverlay, "imageOverlay", u"图片叠加", u"图片叠加", "image"},
    {FeatureId::imageInfo, "imageInfo", u"图片信息", u"图片信息", "image"},
    {FeatureId::imageExifInfo, "imageExifInfo", u"EXIF 信息", u"EXIF 信息", "image"},
    {FeatureId::imageStripExif, "imageStripExif", u"去除 EXIF", u"去除 EXIF", "image"},
    {FeatureId::imageDominantColors, "imageDominantColors", u"主色调提取", u"主色调提取", "image"},
    {FeatureId::imageConvertBasic, "imageConvertBasic", u"格式转换（基础）", u"格式转换（基础）", "image"},
    {FeatureId::gifCreateBasic, "gifCreateBasic", u"GIF 创建（基础）", u"GIF 创建（基础）", "image"},
    {FeatureId::imageBlurAdvanced, "imageBlurAdvanced", u"模糊（高级）", u"模糊（高级）", "image"},
    {FeatureId::imageSharpenAdvanced, "imageSharpenAdvanced", u"锐化（高级）", u"锐化（高级）", "image"},
    {FeatureId::imageFilterAdvanced, "imageFilterAdvanced", u"滤镜（高级）", u"滤镜（高级）", "image"},
    {FeatureId::gifCreateAdvanced, "gifCreateAdvanced", u"GIF 创建（高级）", u"GIF 创建（高级）", "image"},
    {FeatureId::gifExtractFrames, "gifExtractFrames", u"GIF 帧提取", u"GIF 帧提取", "image"},
    {FeatureId::ocrRecognize, "ocrRecognize", u"OCR 识别", u"OCR 识别", "image"},
    {FeatureId::ocrExtractTable, "ocrExtractTable", u"OCR 表格提取", u"OCR 表格提取", "image"},
    {FeatureId::ocrExtractStructured, "ocrExtractStructured", u"OCR 结构化提取", u"OCR 结构化提取", "image"},
    {FeatureId::imageConvertAdvanced, "imageConvertAdvanced", u"格式转换（高级）", u"格式转换（高级）", "image"},
    {FeatureId::videoInfo, "videoInfo", u"视频信息", u"视频信息", "video"},
    {FeatureId::videoConvert, "videoConvert", u"视频格式转换", u"视频格式转换", "video"},
    {FeatureId::videoTrim, "videoTrim", u"视频裁剪", u"视频裁剪", "video"},
    {FeatureId::videoCrop, "videoCrop", u"视频画面裁剪", u"视频画面裁剪", "video"},
    {FeatureId::videoMerge, "videoMerge", u"视频合并", u"视频合并", "video"},
    {FeatureId::videoSplit, "videoSplit", u"视频分割", u"视频分割", "video"},
    {FeatureId::videoRotate, "videoRotate", u"视频旋转", u"视频旋转", "video"},
    {FeatureId::videoFlip, "videoFlip", u"视频翻转", u"视频翻转", "video"},
    {FeatureId::videoSpeed, "videoSpeed", u"视频变速", u"视频变速", "video"},
    {FeatureId::videoReverse, "videoReverse", u"视频倒放", u"视频倒放", "video"},
    {FeatureId::videoTextWatermark, "videoTextWatermark", u"视频文字水印", u"视频文字水印", "video"},
    {FeatureId::videoImageWatermark, "videoImageWatermark", u"视频图片水印", u"视频图片水印", "video"},
    {FeatureId::videoPictureInPicture, "videoPictureInPicture", u"画中画", u"画中画", "video"},
    {FeatureId::subtitleExtract, "subtitleExtract", u"字幕提取", u"字幕提取", "video"},
    {FeatureId::subtitleAdd, "subtitleAdd", u"添加字幕", u"添加字幕", "video"},
    {FeatureId::subtitleBurn, "subtitleBurn", u"烧录字幕", u"烧录字幕", "video"},
    {FeatureId::subtitleGenerate, "subtitleGenerate", u"生成字幕", u"生成字幕", "video"},
    {FeatureId::subtitleTranslate, "subtitleTranslate", u"字幕翻译", u"字幕翻译", "video"},
    {FeatureId::audioExtract, "audioExtract", u"音频提取", u"音频提取", "video"},
    {FeatureId::audioReplace, "audioReplace", u"音频替换", u"音频替换", "video"},
    {FeatureId::audioRemove, "audioRemove", u"音频移除", u"音频移除", "video"},
    {FeatureId::audioVolumeAdjust, "audioVolumeAdjust", u"音量调整", u"音量调整", "video"},
    {FeatureId::audioAddBgm, "audioAddBgm", u"添加背景音乐", u"添加背景音乐", "video"},
    {FeatureId::videoColorAdjust, "videoColorAdjust", u"视频颜色调整", u"视频颜色调整", "video"},
    {FeatureId::videoFilter, "videoFilter", u"视频滤镜", u"视频滤镜", "video"},
    {FeatureId::videoStabilize, "videoStabilize", u"视频稳定", u"视频稳定", "video"},
    {FeatureId::videoDenoise, "videoDenoise", u"视频降噪", u"视频降噪", "video"},
    {FeatureId::videoCaptureFrame, "videoCaptureFrame", u"视频截帧", u"视频截帧", "video"},
    {FeatureId::videoThumbnail, "videoThumbnail", u"视频缩略图", u"视频缩略图", "video"},
    {FeatureId::videoGifPreview, "videoGifPreview", u"GIF 预览", u"GIF 预览", "video"},
    {FeatureId::videoCompress, "videoCompress", u"视频压缩", u"视频压缩", "video"},
    {FeatureId::videoToGif, "videoToGif", u"视频转 GIF", u"视频转 GIF", "video"},
    {FeatureId::gifToVideo, "gifToVideo", u"GIF 转视频", u"GIF 转视频", "video"},
    {FeatureId::audioConvert, "audioConvert", u"音频格式转换", u"音频格式转换", "audio"},
    {FeatureId::formatDetect, "formatDetect", u"格式检测", u"格式检测", "convert"},
    {FeatureId::heicConvert, "heicConvert", u"HEIC 转换", u"HEIC 转换", "convert"},
    {FeatureId::svgConvert, "svgConvert", u"SVG 转位图", u"SVG 转位图", "convert"},
    {FeatureId::imageToIco, "imageToIco", u"图片转 ICO", u"图片转 ICO", "convert"},
    {FeatureId::documentConvert, "documentConvert", u"文档格式转换", u"文档格式转换", "convert"},
    {FeatureId::pdfMerge, "pdfMerge", u"PDF 合并", u"PDF 合并", "document"},
    {FeatureId::pdfSplit, "pdfSplit", u"PDF 拆分", u"PDF 拆分", "document"},
    {FeatureId::pdfExtractPages, "pdfExtractPages", u"PDF 提取页面", u"PDF 提取页面", "document"},
    {FeatureId::pdfRotatePages, "pdfRotatePages", u"PDF 旋转页面", u"PDF 旋转页面", "document"},
    {FeatureId::pdfWatermark, "pdfWatermark", u"PDF 水印", u"PDF 水印", "document"},
    {FeatureId::pdfCompress, "pdfCompress", u"PDF 压缩", u"PDF 压缩", "document"},
    {FeatureId::pdfEncrypt, "pdfEncrypt", u"PDF 加密", u"PDF 加密", "document"},
    {FeatureId::pdfDecrypt, "pdfDecrypt", u"PDF 解密", u"PDF 解密", "document"},
    {FeatureId::pdfToImages, "pdfToImages", u"PDF 转图片", u"PDF 转图片", "document"},
    {FeatureId::imagesToPdf, "imagesToPdf", u"图片转 PDF", u"图片转 PDF", "document"},
    {FeatureId::markdownToHtml, "markdownToHtml", u"Markdown 转 HTML", u"Markdown 转 HTML", "document"},
    {FeatureId::pdfOcr, "pdfOcr", u"PDF OCR", u"PDF OCR", "document"},
    {FeatureId::pdfSign, "pdfSign", u"PDF 签名", u"PDF 签名", "document"},
    {FeatureId::wordToPdf, "wordToPdf", u"Word 转 PDF", u"Word 转 PDF", "document"},
    {FeatureId::wordToMarkdown, "wordToMarkdown", u"Word 转 Markdown", u"Word 转 Markdown", "document"},
    {FeatureId::wordExtractText, "wordExtractText", u"Word 提取文本", u"Word 提取文本", "document"},
    {FeatureId::wordExtractImages, "wordExtractImages", u"Word 提取图片", u"Word 提取图片", "document"},
    {FeatureId::excelToPdf, "excelToPdf", u"Excel 转 PDF", u"Excel 转 PDF", "document"},
    {FeatureId::excelToCsv, "excelToCsv", u"Excel 转 CSV", u"Excel 转 CSV", "document"},
    {FeatureId::pptToPdf, "pptToPdf", u"PPT 转 PDF", u"PPT 转 PDF", "document"},
    {FeatureId::pptToImages, "pptToImages", u"PPT 转图片", u"PPT 转图片", "document"},
    {FeatureId::markdownToPdf, "markdownToPdf", u"Markdown 转 PDF", u"Markdown 转 PDF", "document"},
    {FeatureId::markdownToWord, "markdownToWord", u"Markdown 转 Word", u"Markdown 转 Word", "document"},
    {FeatureId::documentInfo, "documentInfo", u"文档信息", u"文档信息", "document"},
    {FeatureId::documentExtractText, "documentExtractText", u"提取文本", u"提取文本", "document"},
    {FeatureId::documentPreview, "documentPreview", u"文档预览", u"文档预览", "document"},
    {FeatureId::knowledgeBaseManage, "knowledgeBaseManage", u"知识库管理", u"创建、导入、检索和管理知识库", "knowledge"},
    {FeatureId::knowledgeBaseSearch, "knowledgeBaseSearch", u"知识库检索", u"知识库检索", "knowledge"},
    {FeatureId::analysisAssets, "analysisAssets", u"分析资产", u"分析资产", "analysis"},
    {FeatureId::analysisAssetSync, "analysisAssetSync", u"分析资产同步", u"分析资产同步", "analysis"},
    {FeatureId::classifier, "classifier", u"文本分类器", u"文本分类器训练、审核和分类管理能力", "analysis"},
    {FeatureId::textAnalysis, "textAnalysis", u"文本分析", u"文本分析", "analysis"},
    {FeatureId::lanShare, "lanShare", u"LAN 共享", u"局域网发现、文件共享与远端浏览能力", "network"},
    {FeatureId::lanLb, "lanLb", u"LAN LB", u"LAN LB", "network"},
    {FeatureId::p2pNetwork, "p2pNetwork", u"沃岚共享网络", u"沃岚共享网络", "network"},
    {FeatureId::lanCompute, "lanCompute", u"LAN 算力调度", u"LAN 算力调度", "network"},
    {FeatureId::dhtRelayTraffic, "dhtRelayTraffic", u"沃岚共享网络连接辅助流量", u"沃岚共享网络连接辅助流量", "network"},
    {FeatureId::dhtConcurrency, "dhtConcurrency", u"沃岚共享网络并发额度", u"沃岚共享网络并发额度", "network"},
    {FeatureId::dhtDataTransfer, "dhtDataTransfer", u"沃岚共享网络数据传输", u"沃岚共享网络数据传输", "network"},
    {FeatureId::dhtCacheLookup, "dhtCacheLookup", u"沃岚共享网络缓存查询", u"沃岚共享网络缓存查询", "network"},
    {FeatureId::dhtProviderDiscovery, "dhtProviderDiscovery", u"沃岚共享网络资源发现", u"沃岚共享网络资源发现", "network"},
    {FeatureId::dhtValueSearch, "dhtValueSearch", u"沃岚共享网络数据搜索", u"沃岚共享网络数据搜索", "network"},
    {FeatureId::p2pFileTransfer, "p2pFileTransfer", u"沃岚共享网络文件传输", u"沃岚共享网络文件传输", "network"},
    {FeatureId::p2pDataRead, "p2pDataRead", u"沃岚共享网络数据读取", u"沃岚共享网络数据读取", "network"},
    {FeatureId::p2pScheduleSearch, "p2pScheduleSearch", u"沃岚共享网络算力搜索", u"沃岚共享网络算力搜索", "network"},
    {FeatureId::p2pPluginInvocation, "p2pPluginInvocation", u"沃岚共享网络能力调用", u"沃岚共享网络能力调用", "network"},
    {FeatureId::p2pRelayTraffic, "p2pRelayTraffic", u"沃岚共享网络连接辅助流量", u"沃岚共享网络连接辅助流量", "network"},
    {FeatureId::llmChat, "llmChat", u"AI 工作台", u"AI 对话、Agent 运行和工具调用能力", "ai"},
    {FeatureId::llmCoordinator, "llmCoordinator", u"Coordinator 多智能体", u"Coordinator 多智能体", "ai"},
    {FeatureId::webSearch, "webSearch", u"联网搜索", u"联网搜索", "ai"},
    {FeatureId::translation, "translation", u"文本翻译", u"文本翻译与实时翻译能力", "ai"},
    {FeatureId::textEmbedding, "textEmbedding", u"文本向量化", u"文本向量化", "ai"},
    {FeatureId::imageEmbedding, "imageEmbedding", u"图片向量化", u"图片向量化", "ai"},
    {FeatureId::rerank, "rerank", u"结果重排", u"结果重排", "ai"},
    {FeatureId::speechAsr, "speechAsr", u"语音识别", u"语音识别", "speech"},
    {FeatureId::speechTts, "speechTts", u"语音合成", u"语音合成", "speech"},
    {FeatureId::voiceAssistant, "voiceAssistant", u"语音助手", u"统一的唤醒词、语音识别、声纹验证和语音播报能力", "speech"},
    {FeatureId::diarization, "diarization", u"说话人分离", u"说话人分离", "speech"},
    {FeatureId::meetingRecord, "meetingRecord", u"会议记录", u"会议记录", "meeting"},
    {FeatureId::meetingSummary, "meetingSummary", u"会议总结", u"会议总结", "meeting"},
    {FeatureId::voiceProduction, "voiceProduction", u"语音制作", u"配音项目编辑、合成和素材管理能力", "voice"},
    {FeatureId::novelDubbing, "novelDubbing", u"小说配音", u"小说配音", "voice"},
}};

// Compares each row's id with its position. Were the imageFlip row (index 3) dropped,
// imageCompress with value 4 would move to index 3 and the check would fail. A row missing at the
// end is caught too: the array fills the gap with a zeroed row whose id is 0, which does not match
// its index. Only ids are compared; a key that differs from its enumerator's name passes.
constexpr bool rowsFollowEnumOrder() {
  for (int i = 0; i < kFeatureIdCount; ++i) {
    if (static_cast<int>(kRows[i].id) != i) {
      return false;
    }
  }
  return true;
}
// Stops the build when a new enumerator and its row are not placed alike, since every lookup by
// index below would otherwise return a neighbouring feature's texts.
static_assert(rowsFollowEnumOrder(), "feature rows must follow the FeatureId order");

// Copies the text into a QString of its own. QChar and char16_t both hold one UTF-16 code unit,
// and the view's size counts those units, so u"裁剪" passes a length of 2 and no terminator is
// needed.
QString fromView(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Reads the constexpr table directly, so it works without building the registry. An id outside the
// enum's range gives an empty string, whereas feature() throws for the same input.
QString featureIdName(FeatureId id) {
  const auto index = static_cast<int>(id);
  // Both ends are tested because a FeatureId can be cast from any integer, and operator[] on the
  // array below checks nothing.
  if (index < 0 || index >= kFeatureIdCount) {
    return {};
  }
  return QString::fromLatin1(kRows[index].key);
}

// The registry is built on the first call and the same object is returned from then on, so
// references to its rows stay valid for as long as it lives. The language guarantees that the
// construction runs once even if first calls overlap; the lazy index in getFeatureByKey has no
// such guarantee.
const FeatureRegistry& FeatureRegistry::instance() {
  static const FeatureRegistry registry;
  return registry;
}

// Converts the rows once, so that later reads by id hand out finished strings. For imageResize the
// text keys become "feature.imageResize.name" and "feature.imageResize.description".
FeatureRegistry::FeatureRegistry() {
  rows_.reserve(kRows.size());
  for (const Row& row : kRows) {
    const QString key = QString::fromLatin1(row.key);
    // Appending in table order is what makes a position in rows_ equal the enum value; skipping or
    // sorting rows here would break feature() and the indices stored in byKey_.
    rows_.push_back(FeatureInfo{
        .id = row.id,
        .name = fromView(row.name),
        .description = fromView(row.description),
        .nameKey = QStringLiteral("feature.") + key + QStringLiteral(".name"),
        .descriptionKey = QStringLiteral("feature.") + key + QStringLiteral(".description"),
        .category = QString::fromLatin1(row.category),
    });
  }
}

// at() checks the range and throws std::out_of_range for an id without a row. A negative value
// turns into a huge size_t and so ends in the same exception.
const FeatureInfo& FeatureRegistry::feature(FeatureId id) const { return rows_.at(static_cast<size_t>(id)); }

// Finds the row index in the hash and returns a copy of the row, which the caller may keep or
// change without touching the registry. An empty or unknown key gives nullopt.
std::optional<FeatureInfo> FeatureRegistry::getFeatureByKey(const QString& key) const {
  // Emptiness doubles as the "not built yet" mark. This works because the table has rows: after
  // the first call the hash is never empty, so it is filled once, even when that first key is
  // unknown.
  if (byKey_.isEmpty()) {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      // The index is taken from kRows and used on rows_, which relies on the two having the same
      // order. Inserting a key twice would replace the earlier index, so a repeated key would
      // leave only the later row reachable.
      byKey_.insert(QString::fromLatin1(kRows[i].key), i);
    }
  }
  // constFind neither adds an entry for an unknown key, as operator[] would, nor detaches the
  // hash, which is mutable and therefore not const even in this method.
  const auto it = byKey_.constFind(key);
  if (it == byKey_.constEnd()) {
    return std::nullopt;
  }
  return rows_[*it];
}

}  // namespace core::config
