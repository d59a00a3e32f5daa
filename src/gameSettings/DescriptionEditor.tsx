// The description editor: a markdown text with a toolbar for the allowed marks and
// blocks (links and pictures by address), and the cleaned preview beside it.
import { useRef, useState } from 'react';
import { RichText } from './RichText';
import { inputClass, quietButtonClass } from './Module';
import { applyMark, type Mark } from './marks';
import type { GameText } from './texts';

const MARKS: { mark: Mark; key: string; english: string }[] = [
  { mark: 'bold', key: 'gameSettings.editor.bold', english: 'Bold' },
  { mark: 'italic', key: 'gameSettings.editor.italic', english: 'Italic' },
  { mark: 'heading', key: 'gameSettings.editor.heading', english: 'Heading' },
  { mark: 'bullets', key: 'gameSettings.editor.bullets', english: 'Bullet list' },
  { mark: 'numbers', key: 'gameSettings.editor.numbers', english: 'Numbered list' },
  { mark: 'code', key: 'gameSettings.editor.code', english: 'Code block' },
  { mark: 'rule', key: 'gameSettings.editor.rule', english: 'Divider' },
];

export function DescriptionEditor({ value, onChange, tx }: { value: string; onChange: (v: string) => void; tx: GameText }) {
  const area = useRef<HTMLTextAreaElement | null>(null);
  const [asking, setAsking] = useState<'link' | 'image' | null>(null);
  const [url, setUrl] = useState('');
  const apply = (mark: Mark, address?: string) => {
    const el = area.current;
    const start = el?.selectionStart ?? value.length;
    const end = el?.selectionEnd ?? value.length;
    onChange(applyMark(value, start, end, mark, address));
  };
  const addAddress = () => {
    if (asking && url.trim()) apply(asking, url.trim());
    setAsking(null);
    setUrl('');
  };
  return (
    <div className="flex flex-col gap-2">
      <div role="toolbar" aria-label={tx('gameSettings.editor.toolbar', 'Formatting')} className="flex flex-wrap gap-1">
        {MARKS.map((m) => (
          <button key={m.mark} type="button" className={quietButtonClass} onClick={() => apply(m.mark)}>
            {tx(m.key, m.english)}
          </button>
        ))}
        <button type="button" className={quietButtonClass} onClick={() => setAsking('link')}>
          {tx('gameSettings.editor.link', 'Link')}
        </button>
        <button type="button" className={quietButtonClass} onClick={() => setAsking('image')}>
          {tx('gameSettings.editor.image', 'Image')}
        </button>
      </div>
      {asking ? (
        <div className="flex gap-2">
          <input
            className={inputClass}
            aria-label={tx('gameSettings.editor.address', 'Address')}
            placeholder="https://"
            value={url}
            onChange={(e) => setUrl(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') addAddress();
            }}
          />
          <button type="button" className={quietButtonClass} onClick={addAddress}>
            {tx('gameSettings.editor.add', 'Add')}
          </button>
        </div>
      ) : null}
      <textarea
        ref={area}
        className={`${inputClass} min-h-40 font-mono`}
        aria-label={tx('gameSettings.info.description', 'Description')}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      {value.trim() ? (
        <div className="rounded border border-dashed border-neutral-200 p-2 text-sm" data-testid="description-preview">
          <RichText text={value} />
        </div>
      ) : null}
    </div>
  );
}
