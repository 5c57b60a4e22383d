#pragma once
// The state every window and the MIDI engine share: the set-up model (parts,
// drum groups and notes, effects, harmonizer, masters, scale, drum remix), the
// held song header, the cut choices, transport and window flags, file names,
// loop points. All of it lives in one record, `GV`, whose initialisers are the
// state at start; each field is also reachable by its own name. Numbering is
// 1-based where the model counts from 1 (part n plays on channel n-1).
// Threads: the user-interface thread writes everything; the player's timer
// thread reads only the fields that are Relaxed<T> atomics.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/OneBased.h"

namespace engine {

using Byte = std::uint8_t;

// A set-up value the song has not set yet (only while a song is read).
inline constexpr Byte kAbsent = 255;

// Number of parts, drum groups and drum notes.
inline constexpr int kParts = 16;
inline constexpr int kDrumGroups1 = 10;  // ParteDrum: groups 1..10
inline constexpr int kDrumGroups2 = 5;   // ParteDrum2: groups 11..15
inline constexpr int kDrumNotes = 127;
inline constexpr int kDrumPart = 10;  // the part that plays the drum kit by default
// Voc.PartAss when the harmonizer has no part (part 10 cannot be its part).
inline constexpr int kNoHarmonizerPart = 10;

// The set-up of one part (52 fields, in the model's order).
struct TParte {
  Byte Volume = 0;                          // CC7
  Byte Pan = 0;                             // CC10
  Byte Reverb = 0;                          // CC91
  Byte Chorus = 0;                          // CC93
  Relaxed<Byte> ProgCh = Byte{0};           // program number (read by the track outputs)
  Relaxed<Byte> Bank = Byte{0};             // CC0; 4 = live drum kit (read by the track outputs)
  std::string Nome_Voice;                   // voice name shown in the mixers
  Byte Rotor = 0;                           // send to the rotor effect (CC93 when routed)
  Byte Distorsor = 0;                       // send to the distortion (CC93 when routed)
  Byte Delay = 0;                           // send to the delay (CC93 when routed)
  bool RotorBtn_status = false;             // routed to the rotor effect
  bool DistorsorBtn_status = false;         // routed to the distortion
  bool DelayBtn_status = false;             // routed to the delay
  bool SoloBtn_status = false;              // solo in the channel mixer
  Relaxed<bool> MuteBtn_status;             // muted: the output port drops the part's note-ons
  Relaxed<std::int8_t> KeyShift_value;      // semitones added to the part's notes
  Relaxed<Byte> VelOffset_value = Byte{0};  // centre of the velocity processing
  Relaxed<Byte> CompExp_index = Byte{0};    // velocity mode 0..6, 3 = unchanged
  Byte Expression = 0;                      // CC11
  Byte Modulation = 0;                      // CC1
  Byte PortTime = 0;                        // portamento time
  bool PortOnoff = false;                   // portamento switch (CC65)
  bool Mono = false;                        // mono mode (CC126)
  bool Legato = false;                      // legato (CC65 127 with CC126)
  Byte TVAAttack = 0;                       // envelope attack (NRPN 01/63)
  Byte TVADecay = 0;                        // envelope decay (NRPN 01/64)
  Byte TVASustain = 0;                      // envelope sustain (NRPN 01/6B)
  Byte TVARelease = 0;                      // envelope release (NRPN 01/66)
  Byte LFODelay = 0;                        // vibrato delay (NRPN 01/0A)
  Byte LFOVibRate = 0;                      // vibrato rate (NRPN 01/08)
  Byte LFOVibDepth = 0;                     // vibrato depth (NRPN 01/09)
  Byte TVFCufOff = 0;                       // filter cut-off (NRPN 01/20)
  Byte TVFResonance = 0;                    // filter resonance (NRPN 01/21)
  Byte Amount = 0;                          // part editor value
  Byte Time = 0;                            // part editor value
  bool WhaBtn_status = false;               // wah switch (CC84 127/0)
  bool PortBtn_status = false;              // part editor switch
  bool FMSounds = false;                    // the voice is an FM voice (FM amplitudes apply)
  Byte VFilterOffset_value = 0;             // velocity-filter offset (parameter 41)
  Byte VFilterSlope_value = 0;              // velocity-filter slope (parameter 40)
  Byte VOffset_value = 0;                   // velocity offset (parameter 3F)
  Byte VSlope = 0;                          // velocity slope (parameter 3E)
  Byte VFilterOffset_Index = 0;             // part editor selection
  Byte FMAmplitude1 = 0;                    // FM operator amplitude 1 (NRPN 01/30)
  Byte FMAmplitude2 = 0;                    // FM operator amplitude 2 (NRPN 01/31)
  Byte FMAmplitude3 = 0;                    // FM operator amplitude 3 (NRPN 01/32)
  Byte FMAmplitude4 = 0;                    // FM operator amplitude 4 (NRPN 01/33)
  Byte FMControl_Index = 0;                 // part editor selection
  bool DrumPart = false;                    // plays a drum kit
  bool VocalizerPart = false;               // the vocal harmonizer's part
  bool LiveDrum = false;                    // plays a live drum kit (bank 4)
  bool Preset = false;                      // voice-preset flag

  friend bool operator==(const TParte&, const TParte&) = default;
};

// One drum group's mixer entry (NRPN 1A/g, 1C/g, 1D/g, 1E/g).
struct TParteDrum {
  Byte Volume = 0;
  Byte Pan = 0;
  Byte Reverb = 0;
  Byte Chorus = 0;
  bool Mute = false;  // drum mixer only
  bool Solo = false;  // drum mixer only
  friend bool operator==(const TParteDrum&, const TParteDrum&) = default;
};

// The edit of one drum note; written to a saved song only when Modificata.
struct TDrumNotePar {
  bool Modificata = false;
  Byte Volume = 0;
  Byte Pan = 0;
  Byte Reverb = 0;
  Byte Chorus = 0;
  Byte Coarse = 0;
  Byte Fine = 0;
  friend bool operator==(const TDrumNotePar&, const TDrumNotePar&) = default;
};

// The NRPN latch of one channel while a song is read.
struct TNRPN {
  Byte NRPNH = 0;  // last CC99
  Byte NRPNL = 0;  // last CC98
  Byte DATA = 0;   // last CC6
  friend bool operator==(const TNRPN&, const TNRPN&) = default;
};

struct TRev1 {
  Byte Level = 0, Filter = 0, Predelay = 0, Decay = 0, Delay = 0, Rev1Type = 0;
  friend bool operator==(const TRev1&, const TRev1&) = default;
};
struct TRev2 {
  Byte Level = 0, Filter = 0, Delay = 0, Rev2Type = 0;
  friend bool operator==(const TRev2&, const TRev2&) = default;
};
struct TCho1 {
  Byte Level = 0, Delay = 0, Feedback = 0, Rate = 0, Depth = 0, Cho1Type = 0;
  friend bool operator==(const TCho1&, const TCho1&) = default;
};
struct TDel1 {
  Byte VolC = 0, VolL = 0, VolR = 0, DelayC = 0, DelayL = 0, DelayR = 0, Feedback = 0, Filter = 0,
       Del1Type = 0;
  friend bool operator==(const TDel1&, const TDel1&) = default;
};
struct TDist1 {
  Byte Level = 0, Tone = 0, Resonance = 0, Dist1Type = 0;
  friend bool operator==(const TDist1&, const TDist1&) = default;
};

// The vocal harmonizer.
struct TVoc {
  Byte Mode = 0, Preset = 0, DirVol = 0, VocVol = 0, VibDepth = 0, VibRate = 0, VibDelay = 0;
  Byte DireLow = 0, DireMid = 0, DireHigh = 0, VocLow = 0, VocMid = 0, VocHigh = 0;
  Byte Reverb = 0, Delay = 0;
  bool Limiter = false;
  bool Lead = false;
  Byte PartAss = 0;  // the harmonizer's part 1..16, 10 = none
  friend bool operator==(const TVoc&, const TVoc&) = default;
};

// A 12-note scale alteration: per note of the octave (C = index 0) an altered
// flag and a tuning value (64 = untuned).
struct TAlterazioni {
  std::array<bool, 12> NotaAlterata{};
  std::array<Byte, 12> ValoreAlterazione{};
  friend bool operator==(const TAlterazioni&, const TAlterazioni&) = default;
};

// The event kinds to cut from one part.
struct TFilter {
  bool Bank = false, Volume = false, Pan = false, Reverb = false, Chorus = false, Expression = false,
       wah = false, program_Ch = false, Key_aft = false, Channle_aft = false, wheel = false, Text = false,
       Lyrics = false, SysEx = false;
  friend bool operator==(const TFilter&, const TFilter&) = default;
};

// One style of the drum remix's style family.
struct TStyle {
  std::string Nome;
  Byte PC = 0;
  Byte Bank = 0;
  friend bool operator==(const TStyle&, const TStyle&) = default;
};

// Colours: red in the low byte, then green, then blue; a high byte of 80h marks
// a system colour, kNoColour means none.
using TColor = std::uint32_t;
inline constexpr TColor kNoColour = 0x1FFFFFFF;

// The whole application-wide state. Member initialisers give the state at
// program start, before start-up runs Inizializza_Valori_Parti(0) and
// Inizializzazione_variabili_globali().
struct TGlobalVar {
  // --- Set-up model ---
  OneBased<TParte, kParts> Parte;                                    // the edited set-up of the 16 parts
  OneBased<TParte, kParts> Header_Parte;                             // part records of the held song header
  OneBased<TParteDrum, kDrumGroups1> ParteDrum, Header_ParteDrum;    // groups 1..10
  OneBased<TParteDrum, kDrumGroups2> ParteDrum2, Header_ParteDrum2;  // groups 11..15
  OneBased<TDrumNotePar, kDrumNotes> DrumNotePar;                    // by MIDI note number 1..127
  OneBased<TNRPN, kParts> NRPNParte;                                 // NRPN latch per channel while reading
  OneBased<Byte, kParts> Present_Channel;                            // 1 for each part the open song uses
  // The parameters (set-up keys as SetupKey::Packed, sorted) that the song
  // read last set on its first ticks: the set-up block writes each of them
  // even at its default, and a key that stands here n times in at least n
  // messages (the delay and bass-boost messages are written once for each
  // value that differs), so that a saved song holds the same.
  std::vector<std::uint32_t> SongSetKeys;

  TRev1 Rev1;
  TRev2 Rev2;
  TCho1 Cho1;
  TDel1 Del1;
  TDist1 Dist1;
  TVoc Voc;
  Byte SongBalance = 0, Rev1Level = 0, Rev2Level = 0, ChoLevel = 0;
  Byte EquLow = 0, EquMid = 0, EquHigh = 0, Gain = 0, Frequency = 0;
  // The reverb-2 type table lives with the instrument's parameter map
  // (engine/ParamMap.h, REV1REMAP).

  TAlterazioni Alterazioni;                       // the current scale tuning
  OneBased<TAlterazioni, 9> Memorie_Alterazioni;  // nine stored scale tunings
  Byte ArabScalePart = 0;                         // 0 all parts, 1..9 and 11..16 the part, 10 none

  // --- Drum remix ---
  std::array<TStyle, 128> Style_nella_Famiglia{};  // styles of the family last loaded, from 0
  int StyleIndex = 0;                              // selected style (list index)
  OneBased<bool, 4> Arranger;                      // variations A..D
  OneBased<bool, 3> MuteDrum;                      // mute all, song, style drums
  bool RemixActive = false;

  // --- Solo in the channel mixer ---
  // The soloed part (0: none) and, while one is soloed, each part's own mute
  // switch; a part's MuteBtn_status is its own mute, or a solo of another part.
  Byte SoloPart = 0;
  OneBased<bool, kParts> OwnMute;

  // --- Editor selections ---
  Byte SelectPart = 1;                   // part shown by the part editor and the drum mixer
  OneBased<Byte, kParts> Control_index;  // per part, the part editor's controller choice
  Byte NotaDrum = 0;                     // drum note shown by the part editor
  Byte PROGRAM_CONFIG = 0;               // program configuration 0..4

  // --- Event cutting and the track merge ---
  OneBased<TFilter, kParts> Cut_filter;   // event kinds to cut per part
  OneBased<bool, kParts> Cut_event_flag;  // parts chosen for cutting
  Byte Part_index_Filter = 0;             // part shown in the event-filter dialog
  bool CutEventOn = false;                // the cut window is open: cut rules of the merge
  bool Keep_event = false;                // True while a song is opened, False when cutting
  int STEP_COUNTER = 0;                   // next tick of the remaster writer's set-up
  bool fmidi_tempo_inserito = false;      // the first tempo has been taken
  bool fmidi_signature_inserito = false;  // the first time signature has been taken
  std::vector<std::string> SysExBuffer;   // System Exclusive sent live while recording (F0..F7)

  // The rings of live events (Buffer_Eventi_MIDI, Buffer_SysEx_MIDI) and their
  // indexes live in engine/LiveRing.h.
  bool fpBufferAccess = true;  // gate of the ring reader

  // --- Mixer display ---
  OneBased<Byte, kParts> Display_Dinamic_Bar, Display_Volume_Bar, Display_Reverb_Bar, Display_Chorus_Bar;
  TColor ColorDisplayBG = 0x00FFFF00;
  TColor ColorDisplayBAR = 0;
  bool fDisegna_barre = true;
  bool MixerGradSurface = false;
  bool MixerBtnGradSurface = false;

  // --- Tool windows: the window exists ---
  bool PartOn = false, EffectOn = false, VocalizerOn = false, GlobalMixerOn = true, DrumMixerOn = false,
       KeyboardOn = false, TakeOn = false, ArKeyboardOn = false, RemixOn = false;

  // --- Song and transport ---
  bool fsMidifileOpen = false, fsMidifileModify = false, fsPlayBtn = false, fsStopBtn = false,
       fsAvantiBtn = false, fsDietroBtn = false, fsRecBtn = false, fsplaying = false, fsStop = false,
       fsRec = false, fsUserBarPositionControl = false;

  // --- Coordination flags ---
  Relaxed<bool> FPlay_first;                // silences the output port (read by the timer thread)
  Relaxed<bool> FApri_senza_patch;          // track outputs take bank/program from Parte (timer thread)
  bool Update_event_from_midifile = false;  // refresh from song data: send nothing back

  // --- Loop ---
  bool Apply = false;
  int inBarRiloop = 0, inBeatRiloop = 0, inTickRiloop = 0;
  int edBarRiloop = 0, edBeatRiloop = 0, edTickRiloop = 0;

  std::int8_t n_record = 0;  // 0 until the first Rec press after an open

  // --- Files, folders and device ---
  std::filesystem::path ProgDir;
  std::filesystem::path MIDIFILE_PATH_E_NAME;
  std::filesystem::path MIDIFILE_SAVE_PATH;
  bool USE_DEFAULT_FOLDER_FOR_SAVE = true;
  std::string OLD_MIDIFILE_BPM;  // the tempo text last shown
  int BPM_Midifile = 0;
  std::uint16_t Midi_Res = 0;  // division of the open song
  int MIDI_OUT_PORT = 0;       // output device index

  // --- Window-title stem and data-file names (switched by the program configuration) ---
  std::string TITOLO_APPLICAZIONE = " Lacquer Bench ";
  std::string FAMIGLIE = "famiglieQK9.txt";
  std::string VOICESPRESET = "VoicesPresQK9.txt";
  std::string VOICES = "VoicesQK9.txt";
  std::string GROOVE = "GrooveQK9.txt";
  std::string DRUMSET = "DRUMSETQK9.txt";
  std::string DRUMINS = "DrumInsQK9.txt";
  std::string FAMPRES = "FamPresQK9.txt";
  std::string INFO1 = "info1QK9.txt";
  std::string INFO2 = "info2QK9.txt";
  std::string INFO3 = "info3QK9.txt";
  std::string STYESLIST = "StyleQK9.txt";
};

// The one instance.
inline TGlobalVar GV;

// Each global under its own name.
inline auto& Parte = GV.Parte;
inline auto& Header_Parte = GV.Header_Parte;
inline auto& ParteDrum = GV.ParteDrum;
inline auto& Header_ParteDrum = GV.Header_ParteDrum;
inline auto& ParteDrum2 = GV.ParteDrum2;
inline auto& Header_ParteDrum2 = GV.Header_ParteDrum2;
inline auto& DrumNotePar = GV.DrumNotePar;
inline auto& NRPNParte = GV.NRPNParte;
inline auto& Present_Channel = GV.Present_Channel;
inline auto& SongSetKeys = GV.SongSetKeys;
inline auto& Rev1 = GV.Rev1;
inline auto& Rev2 = GV.Rev2;
inline auto& Cho1 = GV.Cho1;
inline auto& Del1 = GV.Del1;
inline auto& Dist1 = GV.Dist1;
inline auto& Voc = GV.Voc;
inline auto& SongBalance = GV.SongBalance;
inline auto& Rev1Level = GV.Rev1Level;
inline auto& Rev2Level = GV.Rev2Level;
inline auto& ChoLevel = GV.ChoLevel;
inline auto& EquLow = GV.EquLow;
inline auto& EquMid = GV.EquMid;
inline auto& EquHigh = GV.EquHigh;
inline auto& Gain = GV.Gain;
inline auto& Frequency = GV.Frequency;
inline auto& Alterazioni = GV.Alterazioni;
inline auto& Memorie_Alterazioni = GV.Memorie_Alterazioni;
inline auto& ArabScalePart = GV.ArabScalePart;
inline auto& Style_nella_Famiglia = GV.Style_nella_Famiglia;
inline auto& StyleIndex = GV.StyleIndex;
inline auto& Arranger = GV.Arranger;
inline auto& MuteDrum = GV.MuteDrum;
inline auto& RemixActive = GV.RemixActive;
inline auto& SoloPart = GV.SoloPart;
inline auto& OwnMute = GV.OwnMute;
inline auto& SelectPart = GV.SelectPart;
inline auto& Control_index = GV.Control_index;
inline auto& NotaDrum = GV.NotaDrum;
inline auto& PROGRAM_CONFIG = GV.PROGRAM_CONFIG;
inline auto& Cut_filter = GV.Cut_filter;
inline auto& Cut_event_flag = GV.Cut_event_flag;
inline auto& Part_index_Filter = GV.Part_index_Filter;
inline auto& CutEventOn = GV.CutEventOn;
inline auto& Keep_event = GV.Keep_event;
inline auto& STEP_COUNTER = GV.STEP_COUNTER;
inline auto& fmidi_tempo_inserito = GV.fmidi_tempo_inserito;
inline auto& fmidi_signature_inserito = GV.fmidi_signature_inserito;
inline auto& SysExBuffer = GV.SysExBuffer;
inline auto& fpBufferAccess = GV.fpBufferAccess;
inline auto& Display_Dinamic_Bar = GV.Display_Dinamic_Bar;
inline auto& Display_Volume_Bar = GV.Display_Volume_Bar;
inline auto& Display_Reverb_Bar = GV.Display_Reverb_Bar;
inline auto& Display_Chorus_Bar = GV.Display_Chorus_Bar;
inline auto& ColorDisplayBG = GV.ColorDisplayBG;
inline auto& ColorDisplayBAR = GV.ColorDisplayBAR;
inline auto& fDisegna_barre = GV.fDisegna_barre;
inline auto& MixerGradSurface = GV.MixerGradSurface;
inline auto& MixerBtnGradSurface = GV.MixerBtnGradSurface;
inline auto& PartOn = GV.PartOn;
inline auto& EffectOn = GV.EffectOn;
inline auto& VocalizerOn = GV.VocalizerOn;
inline auto& GlobalMixerOn = GV.GlobalMixerOn;
inline auto& DrumMixerOn = GV.DrumMixerOn;
inline auto& KeyboardOn = GV.KeyboardOn;
inline auto& TakeOn = GV.TakeOn;
inline auto& ArKeyboardOn = GV.ArKeyboardOn;
inline auto& RemixOn = GV.RemixOn;
inline auto& fsMidifileOpen = GV.fsMidifileOpen;
inline auto& fsMidifileModify = GV.fsMidifileModify;
inline auto& fsPlayBtn = GV.fsPlayBtn;
inline auto& fsStopBtn = GV.fsStopBtn;
inline auto& fsAvantiBtn = GV.fsAvantiBtn;
inline auto& fsDietroBtn = GV.fsDietroBtn;
inline auto& fsRecBtn = GV.fsRecBtn;
inline auto& fsplaying = GV.fsplaying;
inline auto& fsStop = GV.fsStop;
inline auto& fsRec = GV.fsRec;
inline auto& fsUserBarPositionControl = GV.fsUserBarPositionControl;
inline auto& FPlay_first = GV.FPlay_first;
inline auto& FApri_senza_patch = GV.FApri_senza_patch;
inline auto& Update_event_from_midifile = GV.Update_event_from_midifile;
inline auto& Apply = GV.Apply;
inline auto& inBarRiloop = GV.inBarRiloop;
inline auto& inBeatRiloop = GV.inBeatRiloop;
inline auto& inTickRiloop = GV.inTickRiloop;
inline auto& edBarRiloop = GV.edBarRiloop;
inline auto& edBeatRiloop = GV.edBeatRiloop;
inline auto& edTickRiloop = GV.edTickRiloop;
inline auto& n_record = GV.n_record;
inline auto& ProgDir = GV.ProgDir;
inline auto& MIDIFILE_PATH_E_NAME = GV.MIDIFILE_PATH_E_NAME;
inline auto& MIDIFILE_SAVE_PATH = GV.MIDIFILE_SAVE_PATH;
inline auto& USE_DEFAULT_FOLDER_FOR_SAVE = GV.USE_DEFAULT_FOLDER_FOR_SAVE;
inline auto& OLD_MIDIFILE_BPM = GV.OLD_MIDIFILE_BPM;
inline auto& BPM_Midifile = GV.BPM_Midifile;
inline auto& Midi_Res = GV.Midi_Res;
inline auto& MIDI_OUT_PORT = GV.MIDI_OUT_PORT;
inline auto& TITOLO_APPLICAZIONE = GV.TITOLO_APPLICAZIONE;
inline auto& FAMIGLIE = GV.FAMIGLIE;
inline auto& VOICESPRESET = GV.VOICESPRESET;
inline auto& VOICES = GV.VOICES;
inline auto& GROOVE = GV.GROOVE;
inline auto& DRUMSET = GV.DRUMSET;
inline auto& DRUMINS = GV.DRUMINS;
inline auto& FAMPRES = GV.FAMPRES;
inline auto& INFO1 = GV.INFO1;
inline auto& INFO2 = GV.INFO2;
inline auto& INFO3 = GV.INFO3;
inline auto& STYESLIST = GV.STYESLIST;

// Mode of Inizializza_Valori_Parti that marks every loadable value absent.
inline constexpr Byte kMarkAbsent = kAbsent;

// With Default = 255 marks every loadable set-up value absent (the song opener);
// with any other value writes the defaults (start-up, port set-up).
void Inizializza_Valori_Parti(Byte Default);

// Resets the transport state; start-up runs it after Inizializza_Valori_Parti(0).
void Inizializzazione_variabili_globali();

// Copies the edited set-up into the held song header (all part fields but Mono
// and Legato, and the drum groups), and back.
void Salva_header();
void Carica_header();

// Sets one of the flags above for a scope and puts its previous value back,
// also when the scope is left by an exception (the echo guard around a
// refresh, FPlay_first around a silenced jump).
template <typename Flag>
class ScopedFlag {
 public:
  ScopedFlag(Flag& flag, bool value) : flag_(flag), previous_(static_cast<bool>(flag)) { flag_ = value; }
  ~ScopedFlag() { flag_ = previous_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  Flag& flag_;
  bool previous_;
};

}  // namespace engine
