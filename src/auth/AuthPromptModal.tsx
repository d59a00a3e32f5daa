// The sign-in dialog: the panel in a modal frame, opened over any page that needs an
// account (a prompt typed before signing in, a session the server ended).
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { sessionStore, StorageKey } from '../lib/storage';
import { capture, productEvent } from '../lib/telemetry';
import { AuthPanel, type AuthMode } from './AuthPanel';
import { AuthShell } from './AuthShell';
import { useAuthTexts } from './texts';

export interface AuthPromptModalProps {
  open: boolean;
  onClose: () => void;
  pendingPrompt?: string | null;
  pendingImage?: string | null;
  initialMode?: AuthMode;
  /** Called after a sign-in instead of going anywhere. */
  onSignedIn?: () => void;
  /** Stay on this page after signing in (and come back here from a provider). */
  returnHere?: boolean;
  notice?: string | null;
  layer?: number;
}

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

/** Keeps Tab inside the dialog and gives focus back where it was when it closes. */
function useDialogFocus(open: boolean, ref: React.RefObject<HTMLDivElement | null>, onClose: () => void) {
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    if (!open) return;
    const before = document.activeElement as HTMLElement | null;
    const box = ref.current;
    // The first field when there is one: typing can start at once.
    (box?.querySelector<HTMLElement>('input:not([disabled])') ?? box?.querySelector<HTMLElement>(FOCUSABLE))?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        closeRef.current();
        return;
      }
      if (e.key !== 'Tab' || !box) return;
      const items = Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE));
      if (items.length === 0) return;
      const first = items[0];
      const last = items[items.length - 1];
      if (e.shiftKey && document.activeElement === first) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && document.activeElement === last) {
        e.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      before?.focus?.();
    };
  }, [open, ref]);
}

export function AuthPromptModal(props: AuthPromptModalProps) {
  const { open, onClose, initialMode = 'signup', layer = 1100 } = props;
  const t = useAuthTexts({ suspense: false });
  const navigate = useLocaleNavigate();
  const [mode, setMode] = useState<AuthMode>(initialMode);
  const boxRef = useRef<HTMLDivElement>(null);
  useDialogFocus(open, boxRef, onClose);

  useEffect(() => {
    if (!open) return;
    setMode(initialMode);
    const context = props.pendingPrompt ? 'prompt' : 'general';
    productEvent('Auth Modal Opened', { context });
    capture('account.signup.started@1', { step: 'opened', context, mode: initialMode === 'signup' ? 'signup' : 'login' });
    // Only the opening counts; later prop changes of an open dialog do not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  if (!open) return null;

  const signedIn = () => {
    onClose();
    if (props.onSignedIn) return props.onSignedIn();
    if (props.returnHere) return;
    if (props.pendingPrompt) {
      sessionStore.remove(StorageKey.pendingPrompt);
      const runMode = sessionStore.get(StorageKey.pendingRunMode);
      navigate('/create', {
        state: {
          prompt: props.pendingPrompt,
          ...(props.pendingImage ? { styleImageSrc: props.pendingImage } : {}),
          ...(runMode ? { runMode } : {}),
        },
      });
      return;
    }
    navigate('/home');
  };

  const signedUp = () => {
    onClose();
    navigate('/check-email');
  };

  return createPortal(
    <div className="fixed inset-0 flex items-center justify-center overflow-y-auto bg-black/60 p-4" style={{ zIndex: layer }}>
      <div ref={boxRef} role="dialog" aria-modal="true" aria-label={t('dialog.label')} className="w-full max-w-5xl">
        <AuthShell onClose={onClose}>
          <AuthPanel
            key={mode}
            mode={mode}
            surface="auth-prompt-modal"
            onSwitchMode={() => setMode((m) => (m === 'signin' ? 'signup' : 'signin'))}
            onSignedIn={signedIn}
            onSignedUp={signedUp}
            pendingPrompt={props.pendingPrompt}
            pendingImage={props.pendingImage}
            notice={props.notice}
            returnHere={props.returnHere}
          />
        </AuthShell>
      </div>
    </div>,
    document.body,
  );
}
