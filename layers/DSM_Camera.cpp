/*
 * Implements the camera's record reading and writing, its layout hand-off to the stage view and
 * its per-frame motion. Write and ReadFields keep one field order: mode, view size, key frames,
 * zoom, speed, border link. Records of version 2 or less hold only a moving flag in place of the
 * first three, and version 1 records have no border link. ApplyLayout passes VisibleSize to the
 * stage view's layout and stores the picture size that Update and Restart centre on. Update
 * advances the speed clock, calls ChooseNextTarget once a move has ended, and eases the centre
 * from fromPoint toward toPoint.
 */
#include "layers/DSM_Camera.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/params/CompositeParams.h"
#include "core/params/Numeric.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr float kPi = 3.1415927f;
constexpr wchar_t kBorderModule[] = L"velmora.dll";
constexpr int kBorderResourceId = 6;

// Rejects NaN as well as both infinities.
bool IsFinite(float v) { return std::isfinite(v); }

}  // namespace

DS_CameraKeyFrame::DS_CameraKeyFrame()
    : position(new MediaParamT<D3DXVECTOR3>(D3DXVECTOR3(0.0f, 0.0f, 0.0f))), time(0.0f) {}

DS_CameraKeyFrame::DS_CameraKeyFrame(const D3DXVECTOR3& p, float t)
    : position(new MediaParamT<D3DXVECTOR3>(p)), time(t) {}

// The view size stays 0 until SetDefaultViewSize, and VisibleSize treats 0 as the whole picture.
DSM_Camera::DSM_Camera()
    : mode(0),
      zoom(120u, 0.01f, 0.0f),
      speed(50u, 0.02f, 0.0f),
      motionFlag(0),
      borderImage(DS_FileLink3(kBorderResourceId, kBorderModule)),
      viewWidth(0u),
      viewHeight(0u),
      fromPoint(0.0f, 0.0f, 0.0f),
      toPoint(0.0f, 0.0f, 0.0f),
      m_Centre(0.0f, 0.0f, 0.0f) {}

DSM_Camera::~DSM_Camera() = default;

// Copies the stored fields and the motion state but leaves m_OffsetEnabled and m_Centre as they
// were; they change only on the next Update.
DSM_Camera& DSM_Camera::operator=(const DSM_Camera& other) {
  if (this == &other) return *this;
  mode = other.mode;  // undo snapshot, no notification
  zoom = other.zoom;  // value, factor, offset, with notification
  speed = other.speed;
  motionFlag.Store(other.motionFlag.Get());
  borderImage.StoreKey(other.borderImage.Path(), other.borderImage.Stamp());
  viewWidth = other.viewWidth;
  viewHeight = other.viewHeight;
  keyFrames = other.keyFrames;  // shared: the last reference deletes them
  fromPoint = other.fromPoint;
  toPoint = other.toPoint;
  moveStart = other.moveStart;
  moveEnd = other.moveEnd;
  pictureWidth = other.pictureWidth;
  pictureHeight = other.pictureHeight;
  walkPosition = other.walkPosition;
  walkingForward = other.walkingForward;
  return *this;
}

void DSM_Camera::Write(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DSM_Camera");
  const unsigned version = kVersion;
  archive.WriteUInt(version);
  const long modeValue = mode.Get();
  archive.WriteLong(modeValue);
  const int w = static_cast<int>(viewWidth.Get());
  const int h = static_cast<int>(viewHeight.Get());
  archive.WriteInt(w);
  archive.WriteInt(h);
  const unsigned count = static_cast<unsigned>(keyFrames.size());
  archive.WriteUInt(count);
  for (const auto& key : keyFrames) {
    // Each key frame is five values: a reserved word written as 0, then x, y, z and the time.
    // ReadFields reads the same five per frame.
    const unsigned reserved = 0;
    archive.WriteUInt(reserved);
    // A null entry is written as a zero frame, so the count written above still matches the frames
    // that follow.
    const D3DXVECTOR3 p = key ? key->Position() : D3DXVECTOR3(0, 0, 0);
    const float t = key ? key->time.Get() : 0.0f;
    archive.WriteFloat(p.x);
    archive.WriteFloat(p.y);
    archive.WriteFloat(p.z);
    archive.WriteFloat(t);
  }
  // The stored values of zoom and speed are written as ints, not the derived factor that
  // ZoomFactor uses.
  const int zoomValue = static_cast<int>(zoom.Get());
  const int speedValue = static_cast<int>(speed.Get());
  archive.WriteInt(zoomValue);
  archive.WriteInt(speedValue);
  if (g_DocResManager) g_DocResManager->PrepareLinkForSave(borderImage);
  WriteFileLink(archive, borderImage);
}

// Key frames are appended to keyFrames. ReadCameraRecord calls this on a new camera, whose list is
// empty.
bool DSM_Camera::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  if (version > 2) {
    long modeValue = mode.Get();
    archive.ReadLong(modeValue);
    mode.Store(static_cast<int>(modeValue));
    int w = static_cast<int>(viewWidth.Get());
    int h = static_cast<int>(viewHeight.Get());
    archive.ReadInt(w);
    archive.ReadInt(h);
    viewWidth.Store(static_cast<unsigned>(w));
    viewHeight.Store(static_cast<unsigned>(h));
    unsigned count = 0;
    // The count is checked against the bytes left, so a hostile count allocates nothing.
    if (ReadListCount(archive, count, kKeyFrameRecordBytes)) {
      // The loop stops once the archive fails, keeping the frames read so far.
      for (unsigned i = 0; i < count && !archive.Failed(); ++i) {
        unsigned reserved = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f, t = 0.0f;
        archive.ReadUInt(reserved);
        archive.ReadFloat(x);
        archive.ReadFloat(y);
        archive.ReadFloat(z);
        archive.ReadFloat(t);
        keyFrames.emplace_back(new DS_CameraKeyFrame(D3DXVECTOR3(x, y, z), t));
      }
    }
  } else {
    // Older records hold only whether the camera moved: nonzero becomes random pan and 0 becomes
    // still. They have no view size or key frames.
    long moving = 0;
    archive.ReadLong(moving);
    mode.Store(moving != 0 ? kCameraRandom : kCameraStill);
  }
  int zoomValue = static_cast<int>(zoom.Get());
  archive.ReadInt(zoomValue);
  zoom.Set(static_cast<unsigned>(zoomValue));
  int speedValue = static_cast<int>(speed.Get());
  archive.ReadInt(speedValue);
  speed.Set(static_cast<unsigned>(speedValue));
  // A version 1 record ends before the border link, which keeps its default.
  if (version > 1) ReadFileLink(archive, borderImage);
  return true;
}

// The version comes from the record head. The caller owns the returned camera, and the unique_ptr
// frees it only if ReadFields throws.
DSM_Camera* DSM_Camera::ReadCameraRecord(DS_IOF_Virtual& archive) {
  const unsigned version = ReadKnownRecordHead(archive);
  std::unique_ptr<DSM_Camera> camera(new DSM_Camera());
  camera->ReadFields(archive, version);
  return camera.release();
}

// Example: a 1000 by 600 picture gives a view of 800 by 480.
void DSM_Camera::SetDefaultViewSize(unsigned w, unsigned h) {
  viewWidth.StoreWithSnapshot(SaturateToUInt(0.8 * double(w)));
  viewHeight.StoreWithSnapshot(SaturateToUInt(0.8 * double(h)));
}

float DSM_Camera::ZoomFactor() const {
  const float z = zoom.Derived();
  // A zoom of 0 would divide the picture by zero; it shows the whole picture instead.
  return (IsFinite(z) && z > 0.0f) ? z : 1.0f;
}

// In random mode the size shrinks by the zoom: a 1200 by 800 picture at zoom 2 shows 600 by 400.
// Still mode keeps the whole picture.
void DSM_Camera::VisibleSize(unsigned pw, unsigned ph, int viewMode, unsigned* width,
                             unsigned* height) const {
  *width = pw;
  *height = ph;
  if (motionFlag.Get() == 0 || viewMode == 3) return;
  if (mode.Get() == kCameraRandom) {
    const float z = ZoomFactor();
    *width = SaturateToUInt(float(pw) / z);
    *height = SaturateToUInt(float(ph) / z);
  } else if (mode.Get() == kCameraPath) {
    // A view size of 0 (an old record before the layer sized it) would make the stage
    // divide by zero; the whole picture is shown instead.
    if (viewWidth.Get() != 0 && viewHeight.Get() != 0) {
      *width = viewWidth.Get();
      *height = viewHeight.Get();
    }
  }
}

// Records the picture size for Update and Restart, then passes the visible size together with the
// full picture record to the stage view.
void DSM_Camera::ApplyLayout(const DS_TextureRecord& picture, unsigned renderWidth,
                             unsigned renderHeight, int viewMode, bool inside) {
  pictureWidth = picture.width;
  pictureHeight = picture.height;
  DS_TextureRecord visible(picture);
  VisibleSize(picture.width, picture.height, viewMode, &visible.width, &visible.height);
  if (g_StageView)
    g_StageView->SetLayout(visible, renderWidth, renderHeight, picture, viewMode, inside);
}

// Example: for a move from 10 to 16, t = 13 gives (1 - cos(pi/2)) / 2 = 0.5, t = 10 gives 0 and t
// = 16 gives 1. The difference is taken in double before the cast, so a large clock keeps its
// precision.
float DSM_Camera::EasingWeight(double t) const {
  const float length = float(moveEnd - moveStart);
  // A move of no length (or a negative or undefined one) has already arrived.
  if (!(length > 0.0f) || !IsFinite(length)) return 1.0f;
  const float w = (1.0f - std::cos(kPi * float(t - moveStart) / length)) / 2.0f;
  return IsFinite(w) ? w : 1.0f;
}

// Camera time is read from the speed parameter's clock after it advances to now, so speed scales
// the motion.
void DSM_Camera::Update(double now) {
  speed.Advance(now);
  const double t = speed.Time();
  // Still mode, or any motionFlag other than 1, parks the centre at toPoint with the offset turned
  // off.
  if (mode.Get() == kCameraStill || motionFlag.Get() != 1) {
    m_OffsetEnabled = false;
    m_Centre = toPoint;
    if (g_StageView) g_StageView->SetOffset(false, m_Centre.x, m_Centre.y, pictureWidth, pictureHeight);
    return;
  }
  // A move that has ended starts the next one before the weight is taken, so the weight belongs to
  // the new move.
  if (t >= moveEnd) ChooseNextTarget(t);
  const float w = EasingWeight(t);
  m_Centre = fromPoint + (toPoint - fromPoint) * w;
  // Key frames are read as they stand: one that is not a number must not reach the stage's
  // matrices. The camera shows the picture's middle instead.
  if (!IsFinite(m_Centre.x) || !IsFinite(m_Centre.y) || !IsFinite(m_Centre.z))
    m_Centre = D3DXVECTOR3(float(pictureWidth) / 2.0f, float(pictureHeight) / 2.0f, 0.0f);
  m_OffsetEnabled = true;
  if (g_StageView) g_StageView->SetOffset(true, m_Centre.x, m_Centre.y, pictureWidth, pictureHeight);
}

float DSM_Camera::KeyFrameTime(size_t i) const {
  if (i >= keyFrames.size() || !keyFrames[i]) return 0.0f;
  const float t = keyFrames[i]->time.Get();
  return (IsFinite(t) && t > 0.0f) ? t : 0.0f;
}

// Each move starts from the point the previous move aimed at.
void DSM_Camera::ChooseNextTarget(double t) {
  fromPoint = toPoint;
  moveStart = t;
  if (mode.Get() == kCameraRandom) {
    // Stored documents' motion depends on this draw order: parity, x, y, duration.
    const int r = std::rand();
    // On an even draw the camera rests for half a second. toPoint already equals fromPoint, so the
    // centre stands still.
    if (r % 2 == 0) {
      moveEnd = t + 0.5f;  // a rest at the same point
      return;
    }
    const float z = ZoomFactor();
    // Example: at zoom 2 the reach is -0.5, so on a 1000-wide picture x falls between 250 and 750.
    // The 500-wide view then stays inside the picture. At zoom 1 the reach is 0 and the centre
    // stays in the middle.
    const float reach = (1.0f - z) / z;
    toPoint.x = (1.0f + RandomFloat(-1.0f, 1.0f) * reach) * float(pictureWidth) / 2.0f;
    toPoint.y = (1.0f + RandomFloat(-1.0f, 1.0f) * reach) * float(pictureHeight) / 2.0f;
    moveEnd = t + RandomFloat(5.0f, 7.0f);
  } else if (mode.Get() == kCameraPath) {
    const size_t n = keyFrames.size();
    // moveStart is already t and moveEnd is unchanged, so EasingWeight returns 1 and the next
    // Update tries again.
    if (n < 2 || walkPosition >= n) return;
    // Example with 3 frames, starting at 0 going forward: the targets are 1, 2, 1, 0, 1 and so on.
    // The moves last time[0], time[1], then time[1] on the way back from the end, then time[0].
    if (walkingForward) {
      moveEnd = t + KeyFrameTime(walkPosition);
      ++walkPosition;
    } else {
      --walkPosition;
      moveEnd = t + KeyFrameTime(walkPosition);
    }
    if (walkPosition == n) {
      walkingForward = false;
      walkPosition = n - 2;
      moveEnd = t + KeyFrameTime(n - 2);
    }
    if (walkPosition == 0) walkingForward = true;
    // A null frame keeps the previous target.
    if (keyFrames[walkPosition]) toPoint = keyFrames[walkPosition]->Position();
  }
}

// Both points start equal, so the centre starts still. A moveEnd of 0 makes the next Update at
// camera time 0 or later choose a target. The centre uses the picture size from the last
// ApplyLayout.
void DSM_Camera::Restart() {
  fromPoint = toPoint = D3DXVECTOR3(float(pictureWidth) / 2.0f, float(pictureHeight) / 2.0f, 0.0f);
  moveStart = moveEnd = 0.0;
  walkPosition = 0;
  if (mode.Get() == kCameraPath && !keyFrames.empty() && keyFrames[0])
    fromPoint = toPoint = keyFrames[0]->Position();
  walkingForward = true;
}
