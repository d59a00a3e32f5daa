// The studio's shape while the game loads: rail, header, chat column and preview box.
import { localStore, StorageKey } from '../../lib/storage';
import { chatWidthCss, storedRatio } from './split';
import { useStudioText } from './texts';

export function ChatColumnBone({ width }: { width?: string }) {
  return (
    <div
      className="flex h-full flex-col gap-3 border-r border-neutral-200 p-4"
      style={width ? { width } : undefined}
      data-testid="chat-bone"
    >
      {[0, 1, 2].map((i) => (
        <div key={i} className="h-12 animate-pulse rounded bg-neutral-200" />
      ))}
    </div>
  );
}

export function PreviewPaneBone() {
  return (
    <div className="flex h-full flex-1 items-center justify-center bg-neutral-900">
      <span aria-hidden className="size-6 animate-spin rounded-full border-2 border-neutral-600 border-t-white" />
    </div>
  );
}

export function StudioSkeleton({ phone }: { phone: boolean }) {
  const tx = useStudioText();
  const ratio = storedRatio(localStore.get(StorageKey.studioChatRatio));
  return (
    <div role="status" aria-label={tx('layout.opening', 'Opening your game')} data-testid="studio-skeleton" className="flex h-dvh flex-col">
      <div className="h-14 animate-pulse border-b border-neutral-200 bg-neutral-100" />
      {phone ? (
        <>
          <div className="h-10 border-b border-neutral-200" />
          <ChatColumnBone />
        </>
      ) : (
        <div className="flex min-h-0 flex-1">
          <ChatColumnBone width={chatWidthCss(ratio, false)} />
          <PreviewPaneBone />
        </div>
      )}
    </div>
  );
}
