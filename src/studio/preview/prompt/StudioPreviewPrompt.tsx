// The in-game prompt over the studio preview while the chat is collapsed: "/" opens it,
// and it steps aside whenever something else covers the game.
import { useEffect, useState } from 'react';
import { localStore, StorageKey } from '../../../lib/storage';
import { useStudioChat } from '../../StudioProvider';
import { useStudioLayout } from '../../layout/layoutState';
import { InGamePrompt } from './InGamePrompt';
import { useStudioPromptController } from './useStudioPromptController';

/** The prompt bar setting: anything but "off" is on; shared by all tabs. */
export function usePromptBarSetting(): boolean {
  const read = () => localStore.get(StorageKey.promptBar) !== 'off';
  const [on, setOn] = useState(read);
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === StorageKey.promptBar || e.key === null) setOn(read());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
  return on;
}

const typingIn = (el: Element | null) =>
  !!el && (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || (el as HTMLElement).isContentEditable);

export function StudioPreviewPrompt({ hidden, onPlayIt }: { hidden: boolean; onPlayIt?: () => void }) {
  const controller = useStudioPromptController();
  const layout = useStudioLayout();
  const { appendPrompt } = useStudioChat();
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (hidden) {
      setOpen(false);
      if (controller.phase === 'done') controller.dismiss();
    }
  }, [hidden, controller]);

  useEffect(() => {
    if (hidden || open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== '/' || e.metaKey || e.ctrlKey || e.altKey || e.defaultPrevented) return;
      if (typingIn(document.activeElement) || document.querySelector('dialog[open], [role="dialog"][aria-modal="true"]')) return;
      e.preventDefault();
      setOpen(true);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [hidden, open]);

  if (hidden) return null;
  const showChat = (draft: string) => {
    setOpen(false);
    layout.setChatCollapsed(false);
    if (draft.trim()) setTimeout(() => appendPrompt.current?.(draft), 0);
  };
  return (
    <InGamePrompt
      controller={controller}
      open={open}
      onOpen={() => setOpen(true)}
      onClose={() => setOpen(false)}
      onShowChat={showChat}
      onPlayIt={onPlayIt}
    />
  );
}
