/*
 * Draws an analogue clock. The constructor class loads a dial part and a hands part on the same
 * mesh. It keeps a square clock rectangle centred on extra1 and extra2, and builds instances as a
 * root frame under AC_Static with hour and minute frames under AC_ClockArrow. AC_Static listens to
 * the scale and the rectangle: it rewrites the rectangle's four edges around the centre with a
 * side equal to the scale, and its matrices size the root and move it to the centre. The hands
 * read the local time each frame through a replaceable function pointer. Reading and writing share
 * one order: rectangle, hands link, then the 3D object part.
 */
#include "objects/mesh3d/Clock.h"

#include "core/archive/ReaderRegistry.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"

#include <climits>

DS_REGISTER_OBJECT_READER(DS_ClockConstructor);

namespace {

constexpr float kDegreesToRadians = 2.0f * 3.1415927f / 360.0f;

// This is the time source the hands read until SetClockTimeSource replaces it.
ClockTimeSource g_TimeSource = &SystemLocalTime;

const wchar_t kModuleName[] = L"velmora.dll";

// A document's scale may be anything a u32 holds: the edges saturate instead of wrapping.
int EdgeAround(int centre, long long offset) {
  // The sum is taken in 64 bits and then clamped. For example, centre 2,000,000,000 plus
  // 2,147,483,647 gives INT_MAX instead of a wrapped negative edge.
  const long long edge = (long long)centre + offset;
  if (edge > INT_MAX) return INT_MAX;
  if (edge < INT_MIN) return INT_MIN;
  return int(edge);
}

}  // namespace

bool SystemLocalTime(std::tm& out) {
  const __time64_t now = _time64(nullptr);
  // _localtime64_s returns 0 on success. Any error reports no time, so the hands keep their last
  // angle.
  return _localtime64_s(&out, &now) == 0;
}

ClockTimeSource SetClockTimeSource(ClockTimeSource source) {
  const ClockTimeSource previous = g_TimeSource;
  g_TimeSource = source ? source : &SystemLocalTime;
  return previous;
}

float ClockHandAngle(const std::tm& time, bool hourHand) {
  // The hour hand moves 30 degrees per hour plus half a degree per minute; for example, 15:30
  // gives (3 + 0.5) x 30 = 105. The minute hand moves 6 per minute plus 0.1 per second; for
  // example, 10 minutes 30 seconds gives 63.
  if (hourHand) return (float(time.tm_hour % 12) + float(time.tm_min) / 60.0f) * 30.0f;
  return (float(time.tm_sec) / 60.0f + float(time.tm_min)) * 6.0f;
}

// ---------------------------------------------------------------------------------------

DS_ClockConstructor::DS_ClockConstructor()
    : DS_3D_Obj_Ctrl(), m_HandsLink(DS_FileLink3(kHandsImageId, kModuleName)) {
  // A new clock is centred on the picture, using integer halves of its size.
  m_ClockRect.extra1.Store(int(g_ScreenLayout.pictureWidth / 2));
  m_ClockRect.extra2.Store(int(g_ScreenLayout.pictureHeight / 2));
  m_MeshLink = DS_MeshFile(kMeshId, kModuleName);
  m_TextureLink = DS_FileLink3(kDialImageId, kModuleName);
  // PlaceRectangle turns this default into a 400-pixel square.
  m_Scale.StoreWithSnapshot(400u);
  BindDial();
}

DS_ClockConstructor::DS_ClockConstructor(const DS_ClockConstructor& other)
    : DS_3D_Obj_Ctrl(other), m_ClockRect(other.m_ClockRect), m_HandsLink(other.m_HandsLink) {
  // The binder is not copied: the copy registers its own listener on its own dial link.
  BindDial();
}

DS_ClockConstructor::~DS_ClockConstructor() = default;

void DS_ClockConstructor::BindDial() {
  m_Binder.Add(new DS_FunLightCtrl2<DS_ClockConstructor>(&m_TextureLink, &DS_ClockConstructor::OnDialChanged, this));
}

void DS_ClockConstructor::OnDialChanged() {
  // Before CreateParts has run there are no parts, so a dial change only takes effect once the
  // parts exist.
  if (m_Parts && !m_Parts->empty()) LoadPartResources(m_TextureLink, (*m_Parts)[0], m_MeshLink);
}

// The quad comes from the pixel clock rectangle, not from the normalised edges.
QuadVertices& DS_ClockConstructor::GetScreenQuad(QuadVertices& out) {
  return RectangleQuad(out, float(m_ClockRect.left.Get()), float(m_ClockRect.top.Get()),
                       float(m_ClockRect.right.Get()), float(m_ClockRect.bottom.Get()));
}

bool DS_ClockConstructor::HitTest(float x, float y) { return m_ClockRect.ContainsScreenPoint(x, y); }

void DS_ClockConstructor::CreateParts(std::vector<DS_3DPart>& parts) {
  parts.resize(2);
  LoadPartResources(m_TextureLink, parts[0], m_MeshLink);
  LoadPartResources(m_HandsLink, parts[1], m_MeshLink);
  parts[0].translucent = true;
  parts[1].translucent = true;
  // OnDialChanged reloads through this pointer, so it refers to the vector passed most recently.
  m_Parts = &parts;
}

DS_Frame* DS_ClockConstructor::CreateInstance() {
  D3DXMATRIX scale, turn, move;
  auto* root = new DS_Frame();
  D3DXMatrixScaling(&scale, 0.01f, 0.01f, 0.01f);
  D3DXMatrixRotationX(&turn, 90.0f * kDegreesToRadians);
  // With the default scale of 400 from AC_Static, the mesh ends up 400 x 0.01 = 4 times its size.
  D3DXMatrixMultiply(&root->local, &scale, &turn);
  root->SetAnimator(new AC_Static(this));

  auto* hour = new DS_Frame();
  D3DXMatrixScaling(&scale, 0.01f, 1.0f, 0.3f);
  D3DXMatrixTranslation(&move, 0.0f, 0.0f, 10.0f);
  // The hour hand is shorter (0.3) than the minute hand (0.38) and is offset 10 along z instead of
  // 13.
  D3DXMatrixMultiply(&hour->local, &scale, &move);
  hour->SetAnimator(new AC_ClockArrow(true));

  auto* minute = new DS_Frame();
  D3DXMatrixScaling(&scale, 0.01f, 1.0f, 0.38f);
  D3DXMatrixTranslation(&move, 0.0f, 0.0f, 13.0f);
  D3DXMatrixMultiply(&minute->local, &scale, &move);
  minute->SetAnimator(new AC_ClockArrow(false));

  root->children.push_back(hour);
  root->children.push_back(minute);
  return root;
}

// The version is ignored because only one layout exists.
void DS_ClockConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  m_ClockRect.Read(archive);
  ReadFileLink(archive, m_HandsLink);
  DS_3D_Obj_Ctrl::ReadPart(archive);
}

void DS_ClockConstructor::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_ClockConstructor", kVersion);
  m_ClockRect.Write(archive);
  WriteFileLink(archive, m_HandsLink);
  DS_3D_Obj_Ctrl::WritePart(archive);
}

// ---------------------------------------------------------------------------------------

AC_Static::AC_Static(DS_ClockConstructor* description) : m_Description(description) {
  D3DXMatrixIdentity(&m_ScaleMatrix);
  D3DXMatrixIdentity(&m_Translation);
  if (!m_Description) return;
  auto* scale = new DS_FunLightCtrl<unsigned, AC_Static>(&m_Description->m_Scale, &AC_Static::OnScaleChanged, this);
  m_Binder.Add(scale);
  // Calling the listener now also places the rectangle around its centre at the current scale.
  scale->OnChanged(nullptr);
  m_Binder.Add(new DS_FunLightCtrl2<AC_Static>(&m_Description->m_ClockRect, &AC_Static::OnRectangleChanged, this));
  const MediaRectangle& rect = m_Description->m_ClockRect;
  D3DXMatrixTranslation(&m_Translation, float(rect.extra1.Get()), float(rect.extra2.Get()), 0.0f);
  const float s = float(m_Description->m_Scale.Get());
  D3DXMatrixScaling(&m_ScaleMatrix, s, s, s);
}

void AC_Static::PlaceRectangle(unsigned scale) {
  MediaRectangle& rect = m_Description->m_ClockRect;
  // For example, scale 400 centred at (320, 240) gives left 120, right 520, top 40 and bottom 440.
  // An odd scale rounds the half down.
  const long long half = scale / 2;
  const int cx = rect.extra1.Get();
  const int cy = rect.extra2.Get();
  rect.left.StoreWithSnapshot(EdgeAround(cx, -half));
  rect.right.StoreWithSnapshot(EdgeAround(cx, half));
  rect.top.StoreWithSnapshot(EdgeAround(cy, -half));
  rect.bottom.StoreWithSnapshot(EdgeAround(cy, half));
}

void AC_Static::OnScaleChanged(unsigned scale) {
  if (!m_Description) return;
  // Resizing the rectangle keeps hit tests and the screen quad in step with the scale.
  PlaceRectangle(scale);
  const float s = float(scale);
  D3DXMatrixScaling(&m_ScaleMatrix, s, s, s);
}

void AC_Static::OnRectangleChanged() {
  if (!m_Description) return;
  // A moved or resized rectangle is squared again around its centre at the current scale, and the
  // root follows that centre.
  PlaceRectangle(m_Description->m_Scale.Get());
  const MediaRectangle& rect = m_Description->m_ClockRect;
  D3DXMatrixTranslation(&m_Translation, float(rect.extra1.Get()), float(rect.extra2.Get()), 0.0f);
}

void AC_Static::Animate(DS_Frame* frame) {
  D3DXMATRIX m;
  // The world matrix is scale x local x translation: the mesh is sized, then shrunk and turned by
  // the local matrix, then moved to the centre in picture pixels.
  D3DXMatrixMultiply(&m, &m_ScaleMatrix, &frame->local);
  D3DXMatrixMultiply(&frame->world, &m, &m_Translation);
}

void AC_ClockArrow::Animate(DS_Frame* frame) {
  std::tm now{};
  // A failed time read keeps m_LastAngle, so the hand still gets a fresh world matrix this frame.
  if (g_TimeSource(now)) m_LastAngle = ClockHandAngle(now, m_Hour != 0);
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, m_LastAngle * kDegreesToRadians);
  // The local offset comes before the turn, so the hand sweeps around the axis instead of spinning
  // in place.
  D3DXMatrixMultiply(&frame->world, &frame->local, &turn);
}
