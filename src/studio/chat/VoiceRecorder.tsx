// The voice recorder under the prompt: level bars while it records, then the recording
// turned into text and handed to the prompt. Closing it throws the recording away.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../auth/AuthProvider';
import { LEVEL_BARS, startRecording, transcribe, VoiceError, type RecorderHandle, type Recording } from './voice';

type Phase = 'starting' | 'recording' | 'stopped' | 'transcribing' | 'failed';

const STATUS_KEYS = {
  starting: 'voice.recording',
  recording: 'voice.recording',
  stopped: 'voice.stopped',
  transcribing: 'voice.transcribing',
} as const;
const FAILURE_KEYS = {
  blocked: 'voice.blocked',
  'too-short': 'voice.tooShort',
  empty: 'voice.nothingHeard',
  failed: 'voice.failed',
} as const;

export function VoiceRecorder({ onText, onClose }: { onText(text: string): void; onClose(): void }) {
  const { t, i18n } = useTranslation('studio');
  const { api } = useAuth();
  const [phase, setPhase] = useState<Phase>('starting');
  const [levels, setLevels] = useState<number[]>(() => Array(LEVEL_BARS).fill(0));
  const [failure, setFailure] = useState<string | null>(null);
  const handle = useRef<RecorderHandle | null>(null);
  const held = useRef<Recording | null>(null);
  const stopping = useRef<Promise<void> | null>(null);
  const alive = useRef(true);

  const fail = (error: unknown) => {
    if (!alive.current) return;
    const e = error instanceof VoiceError ? error : new VoiceError('failed');
    setFailure(e.serverText ?? t(FAILURE_KEYS[e.failure]));
    setPhase('failed');
  };

  // One stop per recording: a "Done" while the limit is stopping it waits for that stop.
  const finish = () => {
    const h = handle.current;
    handle.current = null;
    if (h) stopping.current = h.stop().then((r) => void (held.current = r));
    return stopping.current ?? Promise.resolve();
  };

  useEffect(() => {
    // Local to this run: a remount (StrictMode runs effects twice) must not revive the
    // first start, or its recorder would never be cancelled.
    let live = true;
    alive.current = true;
    startRecording({
      onLevels: (l) => live && setLevels(l),
      // At the limit the recording stops by itself and waits to be confirmed.
      onLimit: () =>
        void finish().then(
          () => live && setPhase('stopped'),
          (e) => live && fail(e),
        ),
    }).then(
      (h) => {
        if (!live) return h.cancel();
        handle.current = h;
        setPhase('recording');
      },
      (e) => live && fail(e),
    );
    return () => {
      live = false;
      alive.current = false;
      handle.current?.cancel();
      handle.current = null;
    };
    // Once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const confirm = async () => {
    try {
      await finish();
      if (!held.current) return;
      setPhase('transcribing');
      const text = await transcribe(api, held.current, i18n.language || 'en');
      if (!alive.current) return;
      onText(text);
      onClose();
    } catch (error) {
      fail(error);
    }
  };

  return (
    <div className="mb-2 flex items-center gap-3 rounded-2xl border border-border p-2" data-testid="voice-recorder" data-phase={phase}>
      <div className="flex h-6 flex-1 items-center gap-0.5" aria-hidden>
        {levels.map((l, i) => (
          <span key={i} className="w-1 rounded bg-fg/60" style={{ height: `${Math.max(8, Math.round(l * 100))}%` }} />
        ))}
      </div>
      {phase === 'failed' ? (
        <p role="alert" className="text-xs text-failed">
          {failure}
        </p>
      ) : (
        <span role="status" className="text-xs text-muted-foreground">
          {t(STATUS_KEYS[phase])}
        </span>
      )}
      <button type="button" onClick={onClose} className="rounded-md px-2 py-1 text-xs">
        {t('voice.cancel')}
      </button>
      {phase !== 'failed' && (
        <button
          type="button"
          onClick={() => void confirm()}
          disabled={phase === 'starting' || phase === 'transcribing'}
          className="rounded-md bg-fg px-3 py-1 text-xs text-background disabled:opacity-40"
        >
          {t('voice.done')}
        </button>
      )}
    </div>
  );
}
