// The run-mode and model-tier pickers of the prompt bar. A picked mode is saved on the
// game 300 ms after the last change; a picked tier is remembered here at once and saved
// on the game the same way. Saving failures are ignored: the next pick tries again.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import { localStore } from '../../lib/storage/safeStorage';
import { productEvent } from '../../lib/telemetry';
import { studioApi } from '../core/studioApi';
import {
  debouncedSaver,
  modeInEffect,
  offeredModes,
  pickMode,
  RUN_MODES,
  savedModeValue,
  startingMode,
  tierInEffect,
  tierPicker,
  tierStorageKey,
  type ModeChoice,
  type RunModeId,
  type TierEntry,
  type TierUser,
} from '../agent/runModes';

export interface ModeState {
  runMode: RunModeId;
  offered: RunModeId[];
  locked: RunModeId | null;
  pick(mode: RunModeId): void;
  tiers: TierEntry[] | null;
  tier: string | null;
  pickTier(key: string): void;
}

interface ModeArgs {
  gameId: number;
  defaultRunMode: string | null | undefined;
  defaultTierId: string | null | undefined;
  engineKind: string | null | undefined;
  planMode: boolean;
  setPlanMode(on: boolean): void;
  lockedRunMode?: RunModeId | null;
  initialTier?: string | null;
}

export function useModes(a: ModeArgs): ModeState {
  const { api, user } = useAuth();
  const u = user as (TierUser & { experiments?: { orchestration?: unknown } }) | null;
  const autoOffered = u?.experiments?.orchestration === true;
  const [choice, setChoice] = useState<ModeChoice>({ planMode: a.planMode, buildPicked: false });
  const applied = useRef<string | null>(null);
  const calls = useMemo(() => studioApi(api, a.gameId), [api, a.gameId]);
  const modeSaver = useMemo(() => debouncedSaver<string>((v) => void calls.patchGame({ default_run_mode: v }).catch(() => {})), [calls]);
  const tierSaver = useMemo(() => debouncedSaver<string>((v) => void calls.patchGame({ default_tier_id: v }).catch(() => {})), [calls]);

  // The game's saved mode applies once per game and Auto availability, before any pick.
  useEffect(() => {
    const key = `${a.gameId}:${autoOffered}`;
    if (applied.current === key || a.defaultRunMode === undefined) return;
    applied.current = key;
    modeSaver.setSaved(a.defaultRunMode ?? '');
    const start = startingMode(a.defaultRunMode, autoOffered);
    if (start) {
      setChoice(start);
      a.setPlanMode(start.planMode);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [a.gameId, a.defaultRunMode, autoOffered]);
  useEffect(() => setChoice((c) => (c.planMode === a.planMode ? c : { ...c, planMode: a.planMode })), [a.planMode]);
  useEffect(() => () => (modeSaver.cancel(), tierSaver.cancel()), [modeSaver, tierSaver]);

  const picker = tierPicker(u, a.engineKind);
  const storageKey = tierStorageKey(a.gameId);
  const [remembered, setRemembered] = useState(() => localStore.get(storageKey));
  // A pick holds until the game is saved with it: the held record still names the old tier.
  const [picked, setPicked] = useState<{ gameId: number; key: string } | null>(null);
  const pickedHere = picked?.gameId === a.gameId ? picked.key : null;
  const tier = picker.picker === 'catalog' ? tierInEffect(picker, pickedHere ?? a.defaultTierId, a.initialTier, remembered) : null;
  useEffect(() => tierSaver.setSaved(a.defaultTierId ?? ''), [a.defaultTierId, tierSaver]);

  return {
    runMode: modeInEffect(choice, autoOffered, a.lockedRunMode),
    offered: offeredModes(autoOffered),
    locked: a.lockedRunMode ?? null,
    pick: (mode) => {
      if (a.lockedRunMode) return;
      const next = pickMode(mode);
      setChoice(next);
      a.setPlanMode(next.planMode);
      modeSaver.change(savedModeValue(mode));
    },
    tiers: picker.picker === 'catalog' ? picker.tiers : null,
    tier,
    pickTier: (key) => {
      if (key === tier) return;
      localStore.set(storageKey, key);
      setRemembered(key);
      setPicked({ gameId: a.gameId, key });
      tierSaver.change(key);
      productEvent('Model Tier Selected', {
        tier: key,
        previous_tier: tier,
        picker: picker.picker,
        picker_arm: picker.arm,
        surface: 'studio',
        engine_kind: picker.engineKind,
        game_id: a.gameId,
      });
    },
  };
}

export function ModePickers({ modes }: { modes: ModeState }) {
  const { t } = useTranslation('studio');
  const label = (id: RunModeId) => t(RUN_MODES[id === 'talk' ? 'plan' : id].label);
  return (
    <>
      {modes.locked ? (
        <span className="rounded-full bg-pill px-2 py-1 text-xs">{label(modes.locked)}</span>
      ) : (
        <select
          aria-label={t('studio.runModePickerAria')}
          value={modes.runMode}
          onChange={(e) => modes.pick(e.target.value as RunModeId)}
          className="rounded-full bg-pill px-2 py-1 text-xs"
        >
          {modes.offered.map((id) => (
            <option key={id} value={id}>
              {label(id)}
            </option>
          ))}
        </select>
      )}
      {modes.tiers && modes.tier && (
        <select
          aria-label={t('prompt.tierPicker')}
          value={modes.tier}
          onChange={(e) => modes.pickTier(e.target.value)}
          className="rounded-full bg-pill px-2 py-1 text-xs"
        >
          {modes.tiers.map((tier) => (
            <option key={tier.key} value={tier.key}>
              {tier.label}
            </option>
          ))}
        </select>
      )}
    </>
  );
}
