// The sign-in dialog: the panel in a modal frame, opened over any page that needs an
// account (a prompt typed before signing in, a session the server ended).
import { useEffect, useState } from 'react';
import { Modal } from '../components/kit/overlay/Modal';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { sessionStore, StorageKey } from '../lib/storage';
import { productEvent } from '../lib/telemetry';
import { AuthPanel, type AuthMode } from './AuthPanel';
import { AuthShell } from './AuthShell';
import { useAuthTexts } from './texts';
import { captureSignupStep } from '../lib/telemetry/signupSteps';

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

export function AuthPromptModal(props: AuthPromptModalProps) {
  const { open, onClose, initialMode = 'signup', layer = 1100 } = props;
  const t = useAuthTexts({ suspense: false });
  const navigate = useLocaleNavigate();
  const [mode, setMode] = useState<AuthMode>(initialMode);

  useEffect(() => {
    if (!open) return;
    setMode(initialMode);
    const context = props.pendingPrompt ? 'prompt' : 'general';
    productEvent('Auth Modal Opened', { context });
    captureSignupStep('opened', { context, mode: initialMode === 'signup' ? 'signup' : 'login' });
    // Only the opening counts; later prop changes of an open dialog do not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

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

  return (
    <Modal
      open={open}
      onClose={onClose}
      variant="bare"
      size="wide"
      hideClose
      ariaLabel={t('dialog.label')}
      zIndex={layer}
      panelClassName="border-0 bg-transparent shadow-none"
    >
      {open ? (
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
      ) : null}
    </Modal>
  );
}
