// The editor settings popover, under its button in the tree header.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { cn, Toggle } from '../../components/kit';
import { FONT_SIZES, type EditorSettings } from './editor/settings';

export function EditorSettingsButton({
  settings,
  update,
}: {
  settings: EditorSettings;
  update: (partial: Partial<EditorSettings>) => void;
}) {
  const { t } = useTranslation('studio');
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const press = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!panel.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    const key = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(false);
    document.addEventListener('mousedown', press);
    document.addEventListener('keydown', key);
    return () => {
      document.removeEventListener('mousedown', press);
      document.removeEventListener('keydown', key);
    };
  }, [open]);

  const title = t('codeEditor.settings.title', 'Editor settings');
  return (
    <div className="relative">
      <button
        ref={button}
        type="button"
        aria-label={title}
        title={title}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex h-6 w-6 items-center justify-center rounded text-fg-secondary hover:bg-pill hover:text-fg"
      >
        ⚙
      </button>
      {open && (
        <div
          ref={panel}
          role="dialog"
          aria-label={title}
          className="absolute right-0 top-7 z-[1100] w-[280px] rounded-lg border border-border bg-elevated p-3 text-sm shadow-lg"
        >
          <div className="mb-2 flex items-center justify-between">
            <span className="font-medium text-fg">{title}</span>
            <button
              type="button"
              aria-label={t('codeEditor.settings.close', 'Close settings')}
              onClick={() => setOpen(false)}
              className="rounded px-1 text-fg-secondary hover:bg-pill"
            >
              ×
            </button>
          </div>
          <Row
            title={t('codeEditor.settings.ai', 'AI completions')}
            hint={t('codeEditor.settings.aiHint', 'Inline ghost-text suggestions powered by Claude Haiku.')}
          >
            <Toggle
              checked={settings.monacopilotEnabled}
              onCheckedChange={(v: boolean) => update({ monacopilotEnabled: v })}
              label={t('codeEditor.settings.ai', 'AI completions')}
            />
          </Row>
          <Row
            title={t('codeEditor.settings.wrap', 'Word wrap')}
            hint={t('codeEditor.settings.wrapHint', 'Soft-wrap long lines instead of horizontal scroll.')}
          >
            <Toggle
              checked={settings.wordWrap}
              onCheckedChange={(v: boolean) => update({ wordWrap: v })}
              label={t('codeEditor.settings.wrap', 'Word wrap')}
            />
          </Row>
          <div className="mt-2 text-fg">{t('codeEditor.settings.fontSize', 'Font size')}</div>
          <div className="mt-1 flex gap-1">
            {FONT_SIZES.map((size) => (
              <button
                key={size}
                type="button"
                aria-pressed={settings.fontSize === size}
                onClick={() => update({ fontSize: size })}
                className={cn('rounded px-2 py-0.5 text-xs', settings.fontSize === size ? 'bg-accent text-on-accent' : 'bg-pill text-fg')}
              >
                {size}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

function Row({ title, hint, children }: { title: string; hint: string; children: React.ReactNode }) {
  return (
    <div className="flex items-start justify-between gap-3 py-1.5">
      <div>
        <div className="text-fg">{title}</div>
        <div className="text-xs text-fg-tertiary">{hint}</div>
      </div>
      {children}
    </div>
  );
}
