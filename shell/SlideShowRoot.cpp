// The slide show as the host's scene root.
#include "shell/SceneRoot.h"

#include "layers/DS_SlideShow_Light.h"
#include "layers/DocumentLoader.h"

namespace {

// Adapts a DS_SlideShow_Light to SceneRoot by forwarding each call. It owns the show and deletes
// it when destroyed, so one show must never be given to two adapters.
class SlideShowRoot : public SceneRoot {
 public:
  explicit SlideShowRoot(DS_SlideShow_Light* root) : m_Root(root) {}
  ~SlideShowRoot() override { delete m_Root; }

  void OnDeviceLost() override { m_Root->OnDeviceLost(); }
  void OnDeviceReset() override { m_Root->OnDeviceReset(); }
  void UpdateFrame(double t) override { m_Root->UpdateFrame(t); }
  void Render(bool perMonitor) override { m_Root->Render(perMonitor); }
  float GetAspectRatio() const override { return m_Root->GetAspectRatio(); }
  void SetPicturePosition(int mode) override { m_Root->SetPicturePosition(mode); }
  void DrawIconLayer(DS_ScreenQuad* quad) override { m_Root->DrawIconLayer(quad); }
  void BuildRuntimeObjects() override {
    // Slides that are null are skipped.
    for (const auto& slide : m_Root->Slides())
      if (slide.get()) slide.get()->BuildRuntimeObjects();
  }
  // The pointers lead into the show's own audio records. They stay valid only while this root
  // lives.
  std::vector<NamedBuffer*> MusicFiles() override {
    std::vector<NamedBuffer*> files;
    for (const auto& file : m_Root->AudioFiles())
      if (file.get()) files.push_back(&file.get()->data);
    return files;
  }
  bool ShownSlide(unsigned* index, float* elapsed) const override {
    // With no current slide the answer is false and both outputs are left untouched.
    if (!m_Root->CurrentSlide()) return false;
    *index = m_Root->CurrentIndex();
    *elapsed = m_Root->CurrentElapsed();
    return true;
  }

 private:
  DS_SlideShow_Light* m_Root;
};

}  // namespace

std::unique_ptr<SceneRoot> LoadEmbeddedScene() {
  DS_SlideShow_Light* root = LoadEmbeddedDocument();
  // A document that fails to load becomes an exception instead of an empty root, so callers never
  // get a null scene.
  if (!root) throw kDocumentFormatError;
  return std::unique_ptr<SceneRoot>(new SlideShowRoot(root));
}
