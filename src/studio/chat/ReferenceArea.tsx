// A style or character reference area of a prompt box: a file picker that also takes a
// dropped image; other dropped files fall through to the box's asset drop.
import type { DragEvent } from 'react';

export const REFERENCE_TYPES = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'];

interface ReferenceAreaProps {
  kind: 'style' | 'omni';
  label: string;
  hint: string;
  dropHint: string;
  onFile(file: File, kind: 'style' | 'omni'): void;
}

/** A style or character reference: chosen with the file picker or dropped on it. */
export function ReferenceArea({ kind, label, hint, dropHint, onFile }: ReferenceAreaProps) {
  const take = (file: File | undefined) => {
    if (file && REFERENCE_TYPES.includes(file.type)) onFile(file, kind);
  };
  const onDrop = (e: DragEvent) => {
    const image = [...e.dataTransfer.files].find((f) => REFERENCE_TYPES.includes(f.type));
    if (!image) return; // other files fall through to the bar's asset drop
    e.preventDefault();
    e.stopPropagation();
    take(image);
  };
  return (
    <label
      className="group cursor-pointer rounded-full px-2 py-1 text-xs hover:bg-pill"
      title={`${hint} · ${dropHint}`}
      onDragOver={(e) => e.preventDefault()}
      onDrop={onDrop}
    >
      {label}
      <input
        type="file"
        accept={REFERENCE_TYPES.join(',')}
        hidden
        data-testid={`${kind}-input`}
        onChange={(e) => (take(e.target.files?.[0]), (e.target.value = ''))}
      />
    </label>
  );
}
